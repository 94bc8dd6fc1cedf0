#pragma once

// File dialogs that answer from a list instead of asking anyone.

#include "ui/core/fileselection.h"

#include <deque>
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
    };

    std::string OpenFile(std::string_view title, std::string_view filters) override
    {
        return Answer(false, title, filters);
    }
    std::string SaveFile(std::string_view title, std::string_view filters) override
    {
        return Answer(true, title, filters);
    }

    std::deque<std::string> Answers; // taken in order; "" is a cancel
    std::vector<Question> Questions;

private:
    std::string Answer(bool save, std::string_view title, std::string_view filters)
    {
        Questions.push_back({save, std::string(title), std::string(filters)});
        if (Answers.empty())
            return {};
        std::string answer = std::move(Answers.front());
        Answers.pop_front();
        return answer;
    }
};

} // namespace divevavavozo::testing
