#pragma once

#include "engine/common/diagnostic.h"

#include <QSyntaxHighlighter>

#include <functional>
#include <optional>
#include <string_view>

namespace divevavavozo::ui {

// Colours the listing's lines that show a note, a warning or an error,
// as the run's report tells them apart.
class ListingHighlighter final : public QSyntaxHighlighter {
public:
    using LevelOf = std::function<std::optional<Severity>(std::string_view line)>;

    ListingHighlighter(QTextDocument* listing, LevelOf levelOf)
        : QSyntaxHighlighter(listing), levelOf_(std::move(levelOf))
    {
    }

protected:
    void highlightBlock(const QString& text) override;

private:
    LevelOf levelOf_;
};

} // namespace divevavavozo::ui
