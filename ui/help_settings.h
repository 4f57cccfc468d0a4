#pragma once
// Where the help viewer keeps its window's size, place and font settings in the program's
// settings file: the toolkit's help controller writes this group, and only the viewer does.

inline constexpr char kHelpViewerSettingsGroup[] = "/wxWindows/wxHtmlHelpController";
