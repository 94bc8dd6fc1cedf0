#pragma once

#include "engine/common/platform.h"
#include "engine/common/result.h"
#include "engine/delivery/atomicfile.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace divevavavozo {

// The destination (path in UTF-8) being replaced by the text in the system's
// 8-bit code page. A destination that is the source itself, or a folder, is
// refused before anything is written; a device, a FIFO or standard output is
// written in place.
class DestinationFile final : public TextSink {
public:
    DestinationFile(const std::string& destination, const std::filesystem::path& source);

    // Appends the UTF-8 text, converted.
    void Take(std::string_view utf8) override;
    void TakeOver(TextBuffer& utf8) override;

    // Appends bytes that are in the code page already.
    void WriteEncoded(std::string_view bytes);
    // The same for a buffer that is queued itself; another comes back.
    void WriteEncodedOver(TextBuffer& bytes);

    // Puts the new text in place of the earlier file. Fails with the message
    // to show when nothing was written.
    Result<void> Commit();

private:
    std::string destination_;
    AtomicFileReplacement replacement_;
    Result<void> opened_;
};

} // namespace divevavavozo
