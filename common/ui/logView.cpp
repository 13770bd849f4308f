/*
 * Shows a text file in a read-only viewer, searches it, reads it again and copies it. LoadFile and
 * RefreshFromDisk both go through readFile, which replaces the whole text and with it the caret,
 * so each of them places the caret afterwards. The name of the last file loaded successfully is
 * the shared state: the two menu commands work on it and stay disabled while it is empty. Find
 * takes its options straight from the check boxes and starts from the viewer's cursor, so the
 * selection left by one match is where the next search goes on.
 */
#include "common/ui/logView.h"

#include "common/ui/monitors.h"
#include "common/ui/waitCursor.h"
#include "platform/dialogservice.h"
#include "platform/textcodec.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cerrno>

namespace ui {

QFont logViewFont() {
    QFont f(QStringLiteral("Terminal"));
    f.setPointSize(8);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    // Where "Terminal" is not installed Qt substitutes another font without saying so. QFontInfo
    // describes the font really in use, whereas the QFont would just repeat the request.
    if (QFontInfo(f).fixedPitch())
        return f;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(8);
    return fixed;
}

TfrmLogView::TfrmLogView(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmLogView"));
    setWindowTitle(QStringLiteral("Log View"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    viewer_ = new QPlainTextEdit(this);
    viewer_->setObjectName(QStringLiteral("Viewer"));
    viewer_->setReadOnly(true);
    // Set after setReadOnly, which chooses interaction flags itself. The keyboard flag makes the
    // caret visible and movable in a read-only viewer.
    viewer_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    viewer_->setLineWrapMode(QPlainTextEdit::NoWrap);
    viewer_->setFont(logViewFont());
    viewer_->setContextMenuPolicy(Qt::CustomContextMenu);
    outer->addWidget(viewer_, 1);

    popup_ = new QMenu(this);
    refresh_ = popup_->addAction(QStringLiteral("Refresh from Disk"), this, &TfrmLogView::RefreshFromDisk);
    popup_->addSeparator();
    saveAs_ = popup_->addAction(QStringLiteral("Save Log File As ..."), this, &TfrmLogView::SaveLogFileAs);
    // The position arrives in viewport coordinates because the viewer is a scroll area, so the
    // viewport does the mapping.
    connect(viewer_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popup_->popup(viewer_->viewport()->mapToGlobal(pos)); });

    searchPanel_ = new QWidget(this);
    searchPanel_->setObjectName(QStringLiteral("PanelSearch"));
    auto* grid = new QGridLayout(searchPanel_);
    searchLabel_ = new QLabel(QStringLiteral("&Search for:"), searchPanel_);
    searchEdit_ = new QLineEdit(searchPanel_);
    searchLabel_->setBuddy(searchEdit_);
    // A label has no clicked signal; eventFilter watches for the mouse instead. The buddy covers
    // only the Alt shortcut.
    searchLabel_->installEventFilter(this);
    status_ = new QLabel(searchPanel_);
    status_->setObjectName(QStringLiteral("LabelStatus"));
    global_ = new QCheckBox(QStringLiteral("&Global Search"), searchPanel_);
    backward_ = new QCheckBox(QStringLiteral("&Backword Search"), searchPanel_);
    case_ = new QCheckBox(QStringLiteral("C&ase Sensitive"), searchPanel_);
    find_ = new QPushButton(QStringLiteral("&Find"), searchPanel_);
    grid->addWidget(searchLabel_, 0, 0);
    grid->addWidget(searchEdit_, 0, 1, 1, 3);
    grid->addWidget(find_, 0, 4);
    grid->addWidget(global_, 1, 0);
    grid->addWidget(backward_, 1, 1);
    grid->addWidget(case_, 1, 2);
    grid->addWidget(status_, 1, 3, 1, 2);
    searchPanel_->hide();
    outer->addWidget(searchPanel_);
    connect(find_, &QPushButton::clicked, this, &TfrmLogView::Find);
    connect(searchEdit_, &QLineEdit::returnPressed, this, &TfrmLogView::Find);

    bottom_ = new QWidget(this);
    bottom_->setObjectName(QStringLiteral("PanelBottom"));
    // This panel has no layout: the check box has a fixed place and resizeEvent positions the
    // Close button.
    bottom_->setFixedHeight(41);
    enableSearch_ = new QCheckBox(QStringLiteral("&Enable Search"), bottom_);
    enableSearch_->move(8, 12);
    close_ = new QPushButton(QStringLiteral("&Close"), bottom_);
    close_->setToolTip(QStringLiteral("Close this dialog"));
    close_->resize(75, 25);
    outer->addWidget(bottom_);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    connect(enableSearch_, &QCheckBox::toggled, this, &TfrmLogView::ShowSearch);

    // Enter in the search field finds; it never presses the dialog's default button.
    close_->setAutoDefault(false);
    find_->setAutoDefault(false);
    resize(640, 480);
    // No file is loaded yet, so both menu commands start out disabled.
    updateCommands();
}

void TfrmLogView::updateCommands() {
    refresh_->setEnabled(!fileName_.isEmpty());
    saveAs_->setEnabled(!fileName_.isEmpty());
}

// A file that cannot be opened leaves the viewer's text as it was.
bool TfrmLogView::readFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString text = platform::fromStationText(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The line break that ends the last line opens no line of its own.
    if (text.endsWith('\n'))
        text.chop(1);
    // This also moves the caret to the start and drops the selection, so a caller that needs the
    // old position must take it before calling.
    viewer_->setPlainText(text);
    return true;
}

bool TfrmLogView::LoadFile(const QString& fileName, bool goToEnd) {
    bool ok = false;
    {
        // The inner block limits the lifetime of wait to the reading.
        WaitCursor wait;
        ok = readFile(fileName);
    }
    // After a failure the previous text, file name and search direction all remain.
    if (!ok)
        return false;
    QTextCursor c = viewer_->textCursor();
    if (goToEnd) {
        // End goes behind the last character, StartOfBlock back to the first column of that line.
        // The cursor is a copy, so the viewer follows only once it is set again below.
        c.movePosition(QTextCursor::End);
        c.movePosition(QTextCursor::StartOfBlock);
    } else {
        c.movePosition(QTextCursor::Start);
    }
    viewer_->setTextCursor(c);
    // From the end of the text only a backward search finds anything. This overrides the direction
    // given to SetSearchOptions earlier, so a caller that wants another one has to set it after
    // loading.
    backward_->setChecked(goToEnd);
    fileName_ = fileName;
    updateCommands();
    return true;
}

// Fills in the search panel without showing it or starting a search.
void TfrmLogView::SetSearchOptions(bool global, bool backward, const QString& text, bool caseSensitive) {
    global_->setChecked(global);
    backward_->setChecked(backward);
    case_->setChecked(caseSensitive);
    searchEdit_->setText(text);
}

// Serves both callers and the check box. ShowSearch(true) with the box clear checks it, toggled
// calls ShowSearch(true) again, and that inner call finds the box already set and goes no deeper;
// the outer one then repeats the same harmless settings.
void TfrmLogView::ShowSearch(bool flag) {
    if (enableSearch_->isChecked() != flag)
        enableSearch_->setChecked(flag); // comes back here through toggled
    searchPanel_->setVisible(flag);
    if (flag)
        searchEdit_->setFocus();
}

// Blocks count from 0. Each line of the file is one block, and with wrapping off it is also one
// line on screen.
int TfrmLogView::caretLine() const {
    return viewer_->textCursor().blockNumber() + 1;
}

int TfrmLogView::caretColumn() const {
    return viewer_->textCursor().positionInBlock() + 1;
}

void TfrmLogView::Find() {
    const QString text = searchEdit_->text();
    if (text.isEmpty()) {
        platform::ShowInformation(QStringLiteral("Enter text to search for"), this);
        searchEdit_->setFocus();
        return;
    }
    QTextDocument::FindFlags flags;
    if (backward_->isChecked())
        flags |= QTextDocument::FindBackward;
    if (case_->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    QTextCursor from = viewer_->textCursor();
    if (global_->isChecked()) {
        // A global search starts at the edge of the document wherever the caret is: at the end
        // when going backward, otherwise at the start.
        from.movePosition(backward_->isChecked() ? QTextCursor::End : QTextCursor::Start);
    } else if (backward_->isChecked() && from.hasSelection()) {
        from.setPosition(from.selectionStart()); // past the last match, not onto it again
    }
    const QTextCursor found = viewer_->document()->find(text, from, flags);
    // The caret and the selection stay where they were, and the search does not wrap round to the
    // other end.
    if (found.isNull()) {
        status_->setStyleSheet(QStringLiteral("color: red"));
        status_->setText(QStringLiteral("Text not found!"));
        return;
    }
    viewer_->setTextCursor(found);
    // The caret stands where the text found begins.
    QTextCursor start(viewer_->document());
    // The position of a found cursor is the end of the match, so the start is taken from the
    // selection. A match on characters 10 to 14 of a line, counted from 0, is reported as Col 11.
    start.setPosition(found.selectionStart());
    status_->setStyleSheet(QStringLiteral("color: green"));
    status_->setText(QStringLiteral("Found at Line: %1 Col: %2")
                         .arg(start.blockNumber() + 1)
                         .arg(start.positionInBlock() + 1));
}

void TfrmLogView::RefreshFromDisk() {
    if (fileName_.isEmpty())
        return;
    // Taken before readFile resets the caret.
    const int line = viewer_->textCursor().blockNumber();
    bool ok = false;
    {
        WaitCursor wait;
        ok = readFile(fileName_);
    }
    if (!ok)
        return;
    // The file may have become shorter: line index 120 in a file that now has 50 lines becomes 49.
    // A document has at least one block, so the index never falls below 0. The caret returns to
    // the start of that line; its column is not kept.
    QTextBlock block =
        viewer_->document()->findBlockByNumber(qMin(line, viewer_->document()->blockCount() - 1));
    QTextCursor c(block);
    viewer_->setTextCursor(c);
}

// Copies the bytes of the file on disk, not the viewer's text, so the copy includes what was
// written since loading and keeps its encoding and line ends.
void TfrmLogView::SaveLogFileAs() {
    if (fileName_.isEmpty())
        return;
    const QString target =
        platform::PromptForFileName(platform::FileRequestKind::Save, QStringLiteral("Save Log File As"),
                                    QStringLiteral("Text File (*.txt)|*.txt|All Files (*.*)|*.*"), QString(),
                                    QFileInfo(fileName_).path(), QFileInfo(fileName_).fileName(), true, this);
    if (target.isEmpty())
        return;
    // The file may have disappeared since it was loaded.
    if (!QFileInfo::exists(fileName_)) {
        platform::ShowWarning(QStringLiteral("Source file ") + fileName_ + QStringLiteral(" does not exist."),
                              this);
        return;
    }
    // The copy goes through a temporary file beside the target, which replaces an existing one.
    int code = 0;
    QFile source(fileName_);
    QSaveFile copy(target);
    // With the fallback off, open fails where no temporary file can be created, instead of writing
    // straight into the target.
    copy.setDirectWriteFallback(false);
    errno = 0;
    bool ok = source.open(QIODevice::ReadOnly);
    if (ok) {
        const QByteArray bytes = source.readAll();
        // Cleared again so that a value left over from the reading is not reported as the reason
        // for a failed write.
        errno = 0;
        // The target is replaced only by commit, which is reached when the byte count shows that
        // everything was accepted.
        ok = copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size() && copy.commit();
    }
    if (!ok) {
        // The system's code is preferred; if errno is still 0, the Qt error of the copy is used,
        // or that of the source if the copy has none. It is read before cancelWriting, which sets
        // an error of its own.
        code = errno != 0 ? errno : int(copy.error() != QFileDevice::NoError ? copy.error() : source.error());
        copy.cancelWriting();
        platform::ShowWarning(QStringLiteral("Copy of ") + fileName_ + QStringLiteral(" to ") + '\n' +
                                  target + QStringLiteral(" failed.") + '\n' +
                                  QStringLiteral("[Error Code: %1]").arg(code),
                              this);
    }
}

// Centred on every showing, before the base class handles the event.
void TfrmLogView::showEvent(QShowEvent* event) {
    centreOverParentWindow(this);
    QDialog::showEvent(event);
}

void TfrmLogView::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // In a panel 640 by 41 the 75 by 25 button goes to x 282 and y 8.
    close_->move((bottom_->width() - close_->width()) / 2, (bottom_->height() - close_->height()) / 2);
}

bool TfrmLogView::eventFilter(QObject* watched, QEvent* event) {
    // The event is not consumed: the base class still decides, and the label gets its release.
    if (watched == searchLabel_ && event->type() == QEvent::MouseButtonRelease)
        searchEdit_->setFocus();
    return QDialog::eventFilter(watched, event);
}

} // namespace ui
