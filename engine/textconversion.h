#pragma once

#include "common.h"
#include "diagnostic.h"
#include "elfscan.h"
#include "outputtext.h"
#include "sourcereader.h"

#include <string>
#include <string_view>

namespace divevavavozo {

// Converts the words of .text into CFunction blocks. `outputText` must hold
// the stamp line and the "'" line already; every line added here goes to the
// listing too. Warnings about the conversion are added to `warnings`; the
// caller shows them once the text is complete, so the listing keeps the
// text whole.
void ConvertText(SourceReader& reader, const ElfScanResult& scan, ConversionMode mode, std::string_view baseName,
                 ListingPane& listing, OutputText& outputText, Diagnostics& warnings);

} // namespace divevavavozo
