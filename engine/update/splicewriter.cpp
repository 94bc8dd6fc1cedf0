#include "engine/update/splicewriter.h"

#include "engine/update/blockbytes.h"

namespace divevavavozo {

std::optional<std::size_t> SpliceWriter::NextBlock()
{
    while (going_ && next_ < layout_.Pieces.size()) {
        const SplicePiece& piece = layout_.Pieces[next_++];
        switch (piece.What) {
        case SplicePiece::Kind::Program:
            going_ = sink_(program_.substr(piece.Start, piece.Length));
            break;
        case SplicePiece::Kind::Block:
            return piece.Start;
        case SplicePiece::Kind::Separator:
            going_ = sink_("'");
            break;
        case SplicePiece::Kind::LineEnd:
            going_ = sink_(layout_.LineEnd);
            break;
        }
    }
    return std::nullopt;
}

void SpliceWriter::WriteText(std::string_view text)
{
    if (going_)
        going_ = WriteBlockBytes(text, layout_.LineEnd, sink_);
}

} // namespace divevavavozo
