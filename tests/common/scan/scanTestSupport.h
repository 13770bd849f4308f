#pragma once
// A plain QObject that collects the messages the audio-folder threads post, and a wait that
// lets posted events arrive.

#include "common/formats/kubFixture.h" // PrintTo(QString)
#include "common/scan/scanThreadMsgs.h"
#include "platform/messages.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <ostream>
#include <thread>
#include <vector>

struct Posted {
    unsigned msg;
    int kind;
    QString text;
};

class MessageSink : public QObject {
public:
    std::vector<Posted> got;

    std::vector<Posted> ofKind(int kind) const {
        std::vector<Posted> r;
        for (const Posted& p : got)
            if (p.kind == kind)
                r.push_back(p);
        return r;
    }
    bool hasText(const QString& part) const {
        for (const Posted& p : got)
            if (p.text.contains(part))
                return true;
        return false;
    }
    QStringList texts() const {
        QStringList r;
        for (const Posted& p : got)
            r << p.text;
        return r;
    }

protected:
    void customEvent(QEvent* e) override {
        if (e->type() != platform::PostedMessage::eventType())
            return;
        auto* m = static_cast<platform::PostedMessage*>(e);
        if (auto* t = m->recordAs<scan::TThreadTextMsg>())
            got.push_back({m->msg(), t->Kind, t->Text});
        else if (auto* f = m->recordAs<scan::TWM_fcThreadMsg>())
            got.push_back({m->msg(), f->Kind, f->Text});
        else
            got.push_back({m->msg(), -1, QString()});
    }
};

// Delivers posted events until the condition holds or the time is up; the condition's result.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        QCoreApplication::sendPostedEvents();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

inline void pumpFor(int ms) {
    pumpUntil([] { return false; }, ms);
}

// One application object for every test of the program.
inline QCoreApplication& testApp() {
    static int argc = 1;
    static char name[] = "scan_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}
