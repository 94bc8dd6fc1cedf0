#include "ui/qt/mainwindow.h"

#include "ui/qt/functiontableview.h"
#include "ui/qt/help.h"
#include "ui/qt/listinghighlighter.h"
#include "ui/qt/qstringutf8.h"
#include "ui/qt/qtfiledialogs.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace divevavavozo::ui {

namespace {

// Measured rather than asked: fontconfig calls some monospaced fonts "dual"
// spaced, and Qt then reports them as not fixed pitch.
bool AllGlyphsAsWide(const QFont& font)
{
    const QFontMetricsF metrics(font);
    return metrics.horizontalAdvance(QLatin1Char('i')) == metrics.horizontalAdvance(QLatin1Char('W'));
}

// Courier New where it is installed; otherwise a fixed-pitch font of the same
// size, because the listing's columns line up only in one.
QFont ListingFont()
{
    QFont font(QStringLiteral("Courier New"), 10, QFont::Normal);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    if (AllGlyphsAsWide(font))
        return font;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(10);
    fixed.setWeight(QFont::Normal);
    return fixed;
}

// Read-only text the user may select and copy, where Tab moves the focus on.
void MakeReadOnly(QPlainTextEdit& text)
{
    text.setReadOnly(true);
    text.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text.setTabChangesFocus(true);
    text.setAcceptDrops(false); // a file dropped on it goes to the window
}

void SetUpPane(QPlainTextEdit& pane)
{
    pane.setObjectName(QStringLiteral("listingPane"));
    pane.setLineWrapMode(QPlainTextEdit::NoWrap);
    pane.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pane.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MakeReadOnly(pane);
    pane.setFont(ListingFont());
    // Some styles pale or hide the selection of an unfocused widget.
    QPalette palette = pane.palette();
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, palette.brush(QPalette::Active, QPalette::Highlight));
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     palette.brush(QPalette::Active, QPalette::HighlightedText));
    pane.setPalette(palette);
}

QSize ClientSize(const QSize& frameExtra, const QRect& available)
{
    return QSize(std::clamp(available.width() - frameExtra.width(), MinimumClientWidth, ClientWidth),
                 std::clamp(available.height() - frameExtra.height(), MinimumClientHeight, ClientHeight));
}

// A guess at the frame a window manager adds, until it says.
constexpr QSize FrameGuess(16, 40);

// The file of a drop, when it is one local file.
QString DroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return {};
    const QString path = data->urls().front().toLocalFile();
    return QFileInfo(path).isDir() ? QString() : path;
}

} // namespace

MainWindow::MainWindow(FileDialogs* dialogs, RunRules rules, Messages* boxes)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      ownDialogs_(dialogs ? nullptr : std::make_unique<QtFileDialogs>(this)),
      ownBoxes_(boxes ? nullptr : std::make_unique<QtMessages>(this)),
      area_(new QSplitter(Qt::Vertical, this)),
      pane_(new QPlainTextEdit(area_)),
      details_(new QSplitter(Qt::Horizontal, area_)),
      table_(new FunctionTableView(details_)),
      rowLines_(new QPlainTextEdit(details_)),
      listing_(*pane_),
      session_({dialogs ? *dialogs : *ownDialogs_, folders_, boxes ? *boxes : *ownBoxes_, listing_, clipboard_, clock_},
               std::move(rules))
{
    setWindowTitle(QStringLiteral("DivevaVavozo"));
    setMinimumSize(MinimumClientWidth, MinimumClientHeight);
    setAcceptDrops(true);
    const QRect available = screen()->availableGeometry();
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, ClientSize(FrameGuess, available), available));
    area_->setObjectName(QStringLiteral("listingArea"));
    area_->setChildrenCollapsible(false);
    SetUpPane(*pane_);
    new ListingHighlighter(pane_->document(), [this](std::string_view line) { return session_.LevelOfLine(line); });
    rowLines_->setObjectName(QStringLiteral("rowLines"));
    MakeReadOnly(*rowLines_);
    rowLines_->setPlaceholderText(QStringLiteral("Select a row to see its warnings here."));
    details_->hide(); // until a run has something to show
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { ShowRow(); });

    tabOrder_.push_back(pane_);
    for (const auto& layout : Buttons)
        AddButton(layout);
    tabOrder_.push_back(table_);
    tabOrder_.push_back(rowLines_);
    for (std::size_t i = 1; i < tabOrder_.size(); ++i)
        setTabOrder(tabOrder_[i - 1], tabOrder_[i]);
    AddShortcuts();
}

MainWindow::~MainWindow() = default;

void MainWindow::AddButton(const ButtonLayout& layout)
{
    const QString caption = QString::fromLatin1(layout.Caption.data(), static_cast<qsizetype>(layout.Caption.size()));
    auto* button = new QPushButton(QString::fromLatin1(layout.Label.data(), static_cast<qsizetype>(layout.Label.size())),
                                   this);
    button->setObjectName(caption.toLower() + QStringLiteral("Button"));
    button->setGeometry(layout.At.X, layout.At.Y, layout.At.Width, layout.At.Height);
    connect(button, &QPushButton::clicked, this, [this, which = layout.Which] { Press(which); });
    tabOrder_.push_back(button);
}

void MainWindow::AddShortcuts()
{
    const auto bind = [this](const QKeySequence& keys, auto action) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    bind(QKeySequence(Qt::Key_F1), [this] { Press(Button::Help); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { Press(Button::New); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_M), [this] { Press(Button::Merge); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_J), [this] { Press(Button::Join); });
    for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
        bind(QKeySequence(enter), [this] { Convert(session_.AgainMode()); });
    }
}

void MainWindow::Press(Button button)
{
    switch (button) {
    case Button::Merge: return Convert(ConversionMode::Merge);
    case Button::Join: return Convert(ConversionMode::Join);
    case Button::New: return ChooseFiles();
    case Button::Help: return Help();
    }
}

void MainWindow::Start(const std::string& givenSource)
{
    session_.Start(givenSource);
    ShowReport();
}

void MainWindow::ChooseFiles()
{
    session_.ChooseFiles();
    ShowReport();
}


void MainWindow::DropSource(const std::string& path)
{
    session_.DropSource(path);
    ShowReport();
}

void MainWindow::Convert(ConversionMode mode)
{
    // Synchronous on purpose: no event is handled until the run is over.
    // Clicks and keys made meanwhile then reach a disabled window and are
    // dropped, not replayed as a second run.
    if (Files().SourcePath.empty()) {
        ChooseFiles(); // with the window enabled, which its dialogs need
        if (Files().SourcePath.empty())
            return;
    }
    setEnabled(false);
    session_.Convert(mode);
    Done();
}

void MainWindow::Done()
{
    QWidget* focused = QApplication::focusWidget();
    QCoreApplication::processEvents();
    setEnabled(true);
    ShowReport();
    if (focused)
        focused->setFocus();
    session_.TellFailure();
}

void MainWindow::Help()
{
    ShowHelp(this);
}

void MainWindow::ShowReport()
{
    setWindowTitle(FromUtf8(session_.Title()));
    const RunReport& report = session_.LastReport();
    rows_ = TableRows(report);
    table_->Show(rows_);
    rowLines_->clear();
    const bool shown = !rows_.empty();
    if (shown && details_->isHidden()) {
        details_->show();
        const int height = area_->height();
        area_->setSizes({height * 3 / 5, height - height * 3 / 5});
        details_->setSizes({details_->width() * 3 / 5, details_->width() * 2 / 5});
    } else if (!shown) {
        details_->hide();
    }
}

void MainWindow::ShowRow()
{
    const int index = table_->SelectedRow();
    if (index < 0 || index >= static_cast<int>(rows_.size()))
        return;
    const TableRow& row = rows_[static_cast<std::size_t>(index)];
    QStringList lines;
    for (const auto& line : RowProblemLines(session_.LastReport(), row))
        lines << FromUtf8(line);
    rowLines_->setPlainText(lines.isEmpty() ? QStringLiteral("Nothing to say: %1 %2.")
                                                  .arg(FromUtf8(row.Name), FromUtf8(VerdictText(row)))
                                            : lines.join(u'\n'));
    // The listing goes to the row's block, or to its mark in Merge's.
    const QString name = QRegularExpression::escape(FromUtf8(row.Name));
    const QRegularExpression start(QStringLiteral("^(CFunction %1|    '%1)$").arg(name));
    const QTextCursor found = pane_->document()->find(start);
    if (!found.isNull()) {
        QTextCursor line = found;
        line.movePosition(QTextCursor::StartOfBlock);
        pane_->setTextCursor(line);
        pane_->centerCursor();
    }
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const Place pane = PaneIn(width(), height());
    area_->setGeometry(pane.X, pane.Y, pane.Width, pane.Height);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (placed_)
        return;
    placed_ = true;
    // The window manager tells the frame once the window is mapped.
    QTimer::singleShot(100, this, [this] { KeepOnScreen(); });
}

// Under high-DPI scaling or on a small screen the frame may not fit where
// the window was placed: then it shrinks (not below its minimum) and moves
// so that its title bar and buttons are on the screen.
void MainWindow::KeepOnScreen()
{
    const QRect available = screen()->availableGeometry();
    QRect frame = frameGeometry();
    const QSize extra = frame.size() - size();
    const QSize fitting = ClientSize(extra, available);
    if (width() > fitting.width() || height() > fitting.height())
        resize(std::min(width(), fitting.width()), std::min(height(), fitting.height()));
    frame = frameGeometry();
    QPoint topLeft = frame.topLeft();
    topLeft.setX(std::clamp(topLeft.x(), available.left(), std::max(available.left(), available.right() - frame.width() + 1)));
    topLeft.setY(std::clamp(topLeft.y(), available.top(), std::max(available.top(), available.bottom() - frame.height() + 1)));
    if (topLeft != frame.topLeft())
        move(topLeft);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // After the drop is done: the .BAS dialog is not to open inside it.
    QTimer::singleShot(0, this, [this, path] { DropSource(QFileInfo(path).absoluteFilePath().toStdString()); });
}

} // namespace divevavavozo::ui
