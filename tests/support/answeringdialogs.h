#pragma once

// File dialogs that answer from a list instead of asking anyone.

#include "ui/core/fileselection.h"
#include "ui/core/messages.h"

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo::testing {

class AnsweringDialogs final : public ui::FileDialogs {
public:
    struct Question {
        bool Save = false;
        std::string Title;
        std::string Filters;
        ui::DialogStart Start;
    };

    std::string OpenFile(std::string_view title, std::string_view filters, const ui::DialogStart& start) override
    {
        return Answer(false, title, filters, start);
    }
    std::string SaveFile(std::string_view title, std::string_view filters, const ui::DialogStart& start) override
    {
        return Answer(true, title, filters, start);
    }

    std::deque<std::string> Answers; // taken in order; "" is a cancel
    std::vector<Question> Questions;

private:
    std::string Answer(bool save, std::string_view title, std::string_view filters, const ui::DialogStart& start)
    {
        Questions.push_back({save, std::string(title), std::string(filters), start});
        if (Answers.empty())
            return {};
        std::string answer = std::move(Answers.front());
        Answers.pop_front();
        return answer;
    }
};

// Keeps the folders in memory, as the settings would between runs.
class KeptFolders final : public ui::FolderMemory {
public:
    std::string Recall(std::string_view key) const override
    {
        const auto found = Kept.find(std::string(key));
        return found == Kept.end() ? std::string() : found->second;
    }
    void Keep(std::string_view key, std::string_view value) override { Kept[std::string(key)] = value; }

    std::map<std::string, std::string> Kept;
};

// Notes the error boxes instead of showing them.
class RecordingMessages final : public ui::Messages {
public:
    void ShowError(std::string_view title, std::string_view text) override
    {
        Shown.push_back(std::string(title) + ": " + std::string(text));
    }

    std::vector<std::string> Shown;
};

} // namespace divevavavozo::testing
