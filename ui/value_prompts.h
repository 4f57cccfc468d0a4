#pragma once
// The prompts for the overlay's delay and opacity.

// Asks for the idle delay in seconds, showing `seconds`; true with `seconds` set when the user
// gave one, false (untouched) when the prompt was cancelled. While the prompt is open already,
// it comes forward instead, and the call returns false at once.
bool PromptDelay(int& seconds);

// The same for the overlay's opacity.
bool PromptOpacity(int& opacity);
