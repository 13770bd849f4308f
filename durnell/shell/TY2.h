#pragma once
// TY2, the engine's main window. It has no operator: its creation starts every service of the
// engine in order (event log, settings, output devices, the apt-X codec library, the multi-cut
// store, the command server), its message hook runs the command dispatcher, its timers watch the
// settings file and keep the event log, and its destruction closes the servers and ends the log.
// Its close box is refused unless the engine is meant to end (the menu's Exit, SIGTERM).

#include "durnell/shell/DurnellMessagePump.h"
#include "durnell/shell/IniValues.h"
#include "durnell/shell/aptxLibrary.h"
#include "durnell/shell/multiCutStore.h"

#include <QColor>
#include <QMainWindow>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace durnell {

class TdmSerial;
class TEngineLog;
class TEnginePlayers;
class TPlayerDisplay;

class TY2 : public QMainWindow {
    Q_OBJECT
public:
    // Runs FormCreate with the program's arguments ("/debug", "/logoff").
    TY2(TdmSerial& serial, TEnginePlayers& players, TEngineLog& log, const QStringList& arguments,
        QWidget* parent = nullptr);
    // FormDestroy: the window position is kept, then FinalCleanup.
    ~TY2() override;

    // The engine's state.
    const IniValues& iniValues() const { return iniValues_; }
    const QString& ConfigFileName() const { return configFileName_; }
    qint64 ConfigFileAge() const { return configFileAge_; }
    const QString& AudioPath() const { return audioPath_; }
    const QString& AlternateAudioPath() const { return alternateAudioPath_; }
    bool AllowClose() const { return allowClose_; }
    bool APTXDecoder() const { return aptxDecoder_; }
    bool StoreNextToPlayInEffect() const { return storeNextToPlayInEffect_; }
    bool ServerSetupOK() const { return serverSetupOK_; }
    const TAptxLibrary& aptx() const { return aptx_; }
    TMultiCutStore& multiCutStore() { return multiCutStore_; }
    TTimerThread& cleanupTimer() { return *cleanupTimer_; }
    TDurnellMessagePump& messagePump() { return messagePump_; }
    bool ReloadPending() const { return reloadPending_; }
    int IniTimerInterval() const;

    // The connection indicator.
    QString TCPConnectCaption() const;
    QColor TCPConnectColor() const { return tcpConnectColor_; }

    // Operations of the window.
    void CreatIPSvr();
    void CloseIP();
    void Exit2Click();
    // The menu's "About": the About window over this one, modal.
    void About3Click();
    void IniTimerTimer();
    void GetSettings();
    void Timer3Timer();
    // The multi-cut clean-up pass, handed here by the clean-up timer's thread.
    void CleanupTimerTimer();
    void StopStreamClick(int stream, int place);
    // Restores the window and brings it to the front (a second start of the engine asked).
    void BringToFront();
    // The display of the player at that index (0 .. 8).
    TPlayerDisplay* PlayerDisplay(int index) const;

    // The file stamp the settings watch compares: the modification time in milliseconds, -1
    // when the file does not exist.
    static qint64 fFileAge(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override; // FormClose
    void hideEvent(QHideEvent* event) override;   // FormHide
    void customEvent(QEvent* event) override;     // the message hook, then the window's own

private:
    void FormCreate(const QStringList& arguments);
    void FinalCleanup();
    bool fLoadAptX();
    void pApplyIniValues(const IniValues& values);
    void pApplyPeersAndFiles(const IniValues& values, const QString& routine);
    void pShowStartupMessage(const QString& routine, const QString& text);
    void pSetTCPConnect(const QColor& color, const QString& caption);
    void buildWindow();
    void restorePosition();
    void savePosition();
    QString positionFile() const;

    TdmSerial& serial_;
    TEnginePlayers& players_;
    TEngineLog& log_;
    TDurnellMessagePump messagePump_;
    TAptxLibrary aptx_;
    TMultiCutStore multiCutStore_;
    std::unique_ptr<TTimerThread> cleanupTimer_;

    IniValues iniValues_;
    QString configFileName_;
    qint64 configFileAge_ = -1;
    QString audioPath_;
    QString alternateAudioPath_;
    bool allowClose_ = false;
    bool aptxDecoder_ = false;
    bool storeNextToPlayInEffect_ = true;
    bool serverSetupOK_ = false;
    bool reloadPending_ = false;
    bool cleanedUp_ = false;

    QLabel* tcpConnect_ = nullptr;
    QColor tcpConnectColor_ = Qt::black;
    QPushButton* menuButton_ = nullptr;
    QMenu* durnellMenu_ = nullptr;
    std::array<QMenu*, 3> streamMenus_{};
    std::array<TPlayerDisplay*, 9> displays_{};
    QTimer* iniTimer_ = nullptr;
    QTimer* timer3_ = nullptr;
};

} // namespace durnell
