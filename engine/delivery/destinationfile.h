#pragma once

#include "engine/delivery/atomicfile.h"
#include "engine/common/platform.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace divevavavozo {

// The destination (path in UTF-8) being replaced by the text in the system's
// 8-bit code page. A destination that is the source itself, or a folder, is
// refused before anything is written.
class DestinationFile final : public TextSink {
public:
    DestinationFile(const std::string& destination, const std::filesystem::path& source);

    // The message to show when the file cannot be written; set as soon as
    // that is known.
    const std::optional<std::string>& Failure() const { return failure_; }

    // Appends the UTF-8 text, converted.
    void Take(std::string_view utf8) override;

    // Appends bytes that are in the code page already.
    void WriteEncoded(std::string_view bytes);

    // Puts the new text in place of the earlier file. Gives the message to
    // show when nothing was written.
    std::optional<std::string> Commit();

private:
    std::string destination_;
    AtomicFileReplacement replacement_;
    std::optional<std::string> failure_;
};

} // namespace divevavavozo
