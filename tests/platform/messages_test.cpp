/*
 * Checks that messages carrying records pass from one thread to another and that the records are
 * freed. Ownership travels with a unique_ptr, through Qt's event queue to customEvent in the first
 * test and through a ThreadMessageQueue in the second. A count of live records, kept by
 * CountedRecord, shows whether one was lost.
 */
#include "platform/messages.h"
#include "platform/syncevent.h"
#include "platform/threadqueue.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

using namespace platform;

namespace {

// A plain int is enough because the main thread leaves it alone until the posting thread is
// joined.
int liveRecords = 0;

struct CountedRecord : MessageRecord {
    explicit CountedRecord(int v) : value(v) { ++liveRecords; }
    ~CountedRecord() override { --liveRecords; }
    int value;
};

class Receiver : public QObject {
public:
    std::vector<std::pair<unsigned, int>> got;

protected:
    void customEvent(QEvent* e) override {
        // The cast below is valid only for this event type.
        if (e->type() != PostedMessage::eventType())
            return;
        auto* m = static_cast<PostedMessage*>(e);
        auto* r = m->recordAs<CountedRecord>();
        got.emplace_back(m->msg(), r ? r->value : -1);
    }
};

} // namespace

TEST(Messages, PostedRecordsReachTheWindowAndAreFreed) {
    int argc = 0;
    // QCoreApplication keeps a reference to argc, so argc must outlive it.
    QCoreApplication app(argc, nullptr);
    {
        Receiver receiver;
        std::thread worker([&] {
            for (int i = 0; i < 100; ++i)
                postMessage(&receiver, WM_USER + 1, std::make_unique<CountedRecord>(i));
        });
        worker.join();
        // A post without a receiver fails, and its record must still be freed for the final count
        // to be 0.
        EXPECT_FALSE(postMessage(nullptr, WM_USER, std::make_unique<CountedRecord>(0)));
        // No event loop runs here, so the queue is delivered by hand, on the thread the receiver
        // belongs to.
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(receiver.got.size(), 100u);
        EXPECT_EQ(receiver.got[99], std::make_pair(WM_USER + 1, 99));
        // Messages still queued when the window goes are freed with it.
        postMessage(&receiver, WM_USER + 2, std::make_unique<CountedRecord>(5));
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(liveRecords, 0);
}

TEST(Messages, ThreadQueueAndEvents) {
    ThreadMessageQueue q;
    SyncEvent ready(true, false);
    std::thread t([&] {
        ready.set();
        q.post(7, 1, 2, std::make_unique<CountedRecord>(3));
    });
    EXPECT_TRUE(ready.wait(5000));
    EXPECT_TRUE(ready.wait(0)); // a manual-reset event stays set
    auto m = q.take(5000);
    t.join();
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->msg, 7u);
    EXPECT_EQ(m->lParam, 2);
    EXPECT_FALSE(q.take(0).has_value());
    SyncEvent autoReset(false, true);
    // The event starts set; the first wait uses that up and the second finds it clear.
    EXPECT_TRUE(autoReset.wait(0));
    EXPECT_FALSE(autoReset.wait(0));
}
