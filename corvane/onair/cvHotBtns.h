#pragma once
// Tfrm_cvHotBtns: the hot-button wall, a tool window of 300 hot buttons on 10 pages of 30. The
// buttons of one wall are kept in a hot-button file (".btn"); the operator opens, creates and
// saves such files and sets their fonts and default deck. The wall plays nothing itself: a click
// raises OnHotButtonExecute and a drop OnDropLogItem, which the main window handles.

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QMainWindow;
class QMenu;
class QMimeData;
class QTabWidget;
class QToolBar;

namespace onair {

class TTarn_cxHotButton;
class TfrmHotBtnCfg;

constexpr int HotPages = 10;
constexpr int HotRows = 6;
constexpr int HotColumns = 5;

class Tfrm_cvHotBtns : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_cvHotBtns(QWidget* owner = nullptr);
    ~Tfrm_cvHotBtns() override;

    std::function<void(Tfrm_cvHotBtns*, TTarn_cxHotButton*)> OnHotButtonExecute;
    // True when the handler filled the button (a drop it cannot use changes nothing).
    std::function<bool(TTarn_cxHotButton*, const QMimeData*, TTarn_cxHotButton*)> OnDropLogItem;
    // Shows the configuration dialog modally (a test answers it in its place).
    std::function<int(TfrmHotBtnCfg&)> runHotBtnCfg;
    // The Actions table's rows (id, name) for the configuration dialog.
    std::function<std::vector<std::pair<int, QString>>()> actionsFor;
    // The event-log writer given: from then on the wall writes its lines.
    void setLogThread(bool given) { logGiven_ = given; }

    void pSetDefaultDeck(int deck);
    void pSetDeckNames(const QString& commaText);
    void pSetCaptionBase(const QString& text, bool addCartWall);
    void pLoadWallSettings(const QString& iniFile, const QString& section, int defMonitor, int defRight,
                           int defTop, const QString& mruSection);
    void pSaveWallSettings(const QString& iniFile, const QString& section, bool saveLayout,
                           const QString& mruSection);
    bool fLoadButtonFile(const QString& fileName);
    void pWriteButton(TTarn_cxHotButton* button);
    void pWriteFileValue(const QString& key, const QString& value);
    bool pCreateButtonFile(const QString& name);
    bool pSaveButtonFileAs(const QString& fileName);
    void pAddRecentFile(const QString& fileName);
    void pResetToolbars();
    void pRestoreDefaultToolbars();
    void renamePage(int index, const QString& caption);

    // Operator commands.
    void openClick();
    void saveAsClick();
    void newClick();
    void recentClick(const QString& fileName);
    void renameActivePageClick();
    void buttonSizeChanged(const QString& sizeText);
    void buttonFontChanged(const QString& family);
    void buttonBoldChanged(bool bold);
    void tabSizeChanged(const QString& sizeText);
    void tabBoldChanged(bool bold);
    void deckChanged(int deck);
    void buttonClick(TTarn_cxHotButton* button);
    void buttonDrop(TTarn_cxHotButton* button, const QMimeData* data);
    void buttonConfigure(TTarn_cxHotButton* button, const QPoint& globalPos);

    TTarn_cxHotButton* button(int btnId) const;
    TTarn_cxHotButton* buttonAt(int page, int row, int column) const;
    QTabWidget* pages() const { return pages_; }
    QString buttonFile() const { return buttonFile_; }
    QString lastFolder() const { return lastFolder_; }
    QStringList recentFiles() const { return recent_; }
    QString deckNames() const { return deckNames_; }
    int defaultDeck() const { return defaultDeck_; }
    QComboBox* deckBox() const { return deckBox_; }
    QComboBox* buttonSizeBox() const { return btnSize_; }
    QComboBox* tabSizeBox() const { return tabSize_; }
    QToolBar* bar(int index) const { return bars_[size_t(index)]; }
    QString captionBase() const { return captionBase_; }
    QPoint rememberedPlace() const { return place_; }
    int rememberedMonitor() const { return monitor_; }
    QString lastBG = QStringLiteral("clBtnFace"), lastFG = QStringLiteral("clWindowText");
    QString defaultBG = QStringLiteral("clBtnFace"), defaultFG = QStringLiteral("clWindowText");

    static int buttonPoints(const QString& sizeText);
    static int tabPoints(const QString& sizeText);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void log(const QString& text) const;
    void layOutButtons();
    void layOutPage(int page);
    void updateCaption();
    void applyButtonFont();
    void applyTabFont();
    void remember();
    void warn(const QString& text) const;
    QString settingsDir() const;

    QMainWindow* barHost_;
    QTabWidget* pages_;
    std::array<QToolBar*, 4> bars_{};
    QAction* buttonsToggle_ = nullptr;
    QAction* tabsToggle_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QFontComboBox* font_ = nullptr;
    QComboBox* btnSize_ = nullptr;
    QAction* btnBold_ = nullptr;
    QComboBox* tabSize_ = nullptr;
    QAction* tabBold_ = nullptr;
    QComboBox* deckBox_ = nullptr;
    std::array<std::array<TTarn_cxHotButton*, HotRows * HotColumns>, HotPages> buttons_{};
    bool loading_ = true;
    bool deckChange_ = true;
    bool logGiven_ = false;
    QString buttonFile_;
    QString captionBase_;
    QString lastFolder_;
    QString deckNames_;
    int defaultDeck_ = 0;
    QStringList recent_;
    QPoint place_;
    int monitor_ = 0;
};

} // namespace onair
