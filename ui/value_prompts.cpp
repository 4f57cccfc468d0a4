#include "ui/value_prompts.h"

#include <wx/app.h>
#include <wx/translation.h>

#include "base/app_names.h"
#include "base/settings.h"
#include "ui/integer_prompt.h"

// The prompts belong to the program's top window (the first overlay), hidden or not.

namespace {

// One prompt of each kind at a time.
OpenPrompt delayPrompt;
OpenPrompt opacityPrompt;

} // namespace

bool PromptDelay(int& seconds) {
    return GetIntegerFromUser(wxTheApp->GetTopWindow(), seconds, kDelayRange.minimum,
                              kDelayRange.maximum,
                              kAppName + wxGetTranslation(" - Set Delay"),
                              wxGetTranslation("Delay in seconds (10-3600):"), 4, delayPrompt);
}

bool PromptOpacity(int& opacity) {
    return GetIntegerFromUser(wxTheApp->GetTopWindow(), opacity, kOpacityRange.minimum,
                              kOpacityRange.maximum,
                              kAppName + wxGetTranslation(" - Set Opacity"),
                              wxGetTranslation("Opacity (100-255):"), 3, opacityPrompt);
}
