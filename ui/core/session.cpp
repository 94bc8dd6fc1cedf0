#include "ui/core/session.h"

#include "engine/run.h"

namespace divevavavozo::ui {

void Session::ChooseFiles(std::string_view givenSource)
{
    SelectFiles(dialogs_, files_, listing_, givenSource);
    listing_.Flush();
}

void Session::Convert(ConversionMode mode)
{
    ConversionRun(mode, files_, {listing_, &clipboard_, clock_});
    listing_.Flush();
}

} // namespace divevavavozo::ui
