#include "ui/qt/mainwindow.h"

#include "ui/qt/help.h"
#include "ui/qt/qtfiledialogs.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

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

void SetUpPane(QPlainTextEdit& pane)
{
    pane.setObjectName(QStringLiteral("listingPane"));
    pane.setGeometry(PanePlace.X, PanePlace.Y, PanePlace.Width, PanePlace.Height);
    pane.setLineWrapMode(QPlainTextEdit::NoWrap);
    pane.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pane.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pane.setTabChangesFocus(false);
    pane.setFont(ListingFont());
    // Some styles pale or hide the selection of an unfocused widget.
    QPalette palette = pane.palette();
    palette.setBrush(QPalette::Inactive, QPalette::Highlight, palette.brush(QPalette::Active, QPalette::Highlight));
    palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     palette.brush(QPalette::Active, QPalette::HighlightedText));
    pane.setPalette(palette);
}

} // namespace

MainWindow::MainWindow(FileDialogs* dialogs)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      ownDialogs_(dialogs ? nullptr : std::make_unique<QtFileDialogs>(this)),
      dialogs_(dialogs ? *dialogs : *ownDialogs_),
      pane_(new QPlainTextEdit(this)),
      listing_(*pane_),
      session_(dialogs_, listing_, clipboard_, clock_)
{
    setWindowTitle(QStringLiteral("DivevaVavozo"));
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(ClientWidth, ClientHeight), screen()->availableGeometry()));
    SetUpPane(*pane_);
    // Created in tab order: pane, Merge, Join, New, Help.
    for (const auto& layout : Buttons)
        AddButton(layout);
}

void MainWindow::AddButton(const ButtonLayout& layout)
{
    const QString caption = QString::fromLatin1(layout.Caption.data(), static_cast<qsizetype>(layout.Caption.size()));
    auto* button = new QPushButton(caption, this);
    button->setObjectName(caption.toLower() + QStringLiteral("Button"));
    button->setGeometry(layout.At.X, layout.At.Y, layout.At.Width, layout.At.Height);
    connect(button, &QPushButton::clicked, this, [this, which = layout.Which] { Press(which); });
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

void MainWindow::Convert(ConversionMode mode)
{
    // Synchronous on purpose: no event is handled until the run is over.
    // Clicks and keys made meanwhile then reach a disabled window and are
    // dropped, not replayed as a second run.
    QWidget* focused = QApplication::focusWidget();
    setEnabled(false);
    session_.Convert(mode);
    QCoreApplication::processEvents();
    setEnabled(true);
    if (focused)
        focused->setFocus();
}

void MainWindow::Help()
{
    ShowHelp(this);
}

} // namespace divevavavozo::ui
