#pragma once
// Checks a catalog's plural rule ("nplurals=N; plural=EXPR;", the header's text after
// "Plural-Forms:") against the grammar of the toolkit's parser, before that parser sees it. The
// toolkit's parser gives up on a rule outside its grammar and then may leak the nodes it built;
// its recursion follows the nesting; its number reader overflows past INT_MAX. A rule that passes
// here is one the toolkit parses whole.

#include <string>

// Empty when `rule` is a well-formed plural rule of at most `maxDepth` levels of nesting, else
// why not.
std::string PluralRuleProblem(const std::string& rule, int maxDepth);
