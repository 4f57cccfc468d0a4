#pragma once
// The prompts for the overlay's delay and opacity.

// Asks for the idle delay in seconds, showing `seconds`; true with `seconds` set when the user
// gave one, false (untouched) when the prompt was cancelled.
bool PromptDelay(int& seconds);

// The same for the overlay's opacity.
bool PromptOpacity(int& opacity);
