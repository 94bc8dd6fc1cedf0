#pragma once

#include "engine/run.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace divevavavozo::cli {

inline constexpr const char* Program = "divevavavozo-cli";

// "divevavavozo-cli: MESSAGE" on standard error.
void PrintMessage(std::string_view message);

// How the diagnostics go to standard error: --color and --diagnostics-format.
struct MessageOptions {
    std::string Color = "auto";  // auto: where standard error is a terminal and NO_COLOR is not set
    std::string Format = "text"; // text, or json for editors and CI
};

// The two options, declared together so that the command line's other
// options stay apart from them.
void DeclareMessageOptions(CLI::App& app, MessageOptions& options);
// The arguments with a --color that no WHEN follows made --color=always, as
// GCC's -fdiagnostics-color means; "--" ends the options there too.
std::vector<std::string> WithColourAlone(int argc, const char* const* argv);
// Why the options' values will not do; empty when they will.
std::string CheckMessageOptions(const MessageOptions& options);

// Writes the diagnostics of a run as compilers do: "divevavavozo-cli:
// lcd.elf: warning: ...", "game.bas:12: error: ...", in colour where
// wanted; or, in JSON, one array of them at the end.
class Messages final : public DiagnosticReceiver {
public:
    // For those it takes as a run's receiver: `errorsOnly` (--quiet), and
    // `listed` when the listing on standard error shows them (-l), where
    // only JSON gives them again.
    explicit Messages(const MessageOptions& options, bool errorsOnly = false, bool listed = false);
    Messages(const Messages&) = delete;
    Messages& operator=(const Messages&) = delete;
    // Writes the JSON array, when that is the format.
    ~Messages();

    bool Json() const { return json_; }
    void Print(const Diagnostic& diagnostic);
    // As a run's receiver: each as the run reports it, as the options say.
    void Take(const Diagnostic& diagnostic) override;
    // Each note, warning and error of the run; the errors alone when
    // `errorsOnly` (--quiet).
    void PrintProblems(const Diagnostics& problems, bool errorsOnly = false);
    // What an update did ("replaced lcd_put"), about `file` when one is
    // given ("game.bas: replaced lcd_put"): a plain message, a note in JSON.
    void PrintDone(const std::string& done, const std::string& file = {});

private:
    // Writes what is pending once it is large.
    void Spill();

    bool json_ = false;
    bool errorsOnly_ = false;
    bool listed_ = false;
    bool any_ = false;    // a diagnostic was printed
    bool opened_ = false; // the JSON array's "[" is written
    std::optional<Palette> palette_; // nothing when the messages are not coloured
    std::string pending_; // what is not written yet; in JSON, the array's elements
};

} // namespace divevavavozo::cli
