#pragma once

#include <QString>

class QWidget;

namespace divevavavozo::ui {

// The instructions, one line of the message per line of text.
QString HelpText();

// The instructions in a modal message box titled "Help:", OK only, no icon.
void ShowHelp(QWidget* parent);

} // namespace divevavavozo::ui
