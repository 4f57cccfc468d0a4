#include "ui/plural_rule_check.h"

#include <climits>

namespace {

// The toolkit's tokens. Its scanner skips white space, reads digits as a number and a run of
// letters and digits as a name, of which only these three are known.
enum class Token {
    Error, End, Number, N, Plural, NPlurals, Equal, Assign, Greater, GreaterOrEqual, Less, LessOrEqual,
    Remainder, NotEqual, And, Or, Question, Colon, Semicolon, Open, Close
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

class Scanner {
public:
    explicit Scanner(const std::string& text) : m_text(text) { Next(); }

    Token Current() const { return m_token; }
    long Value() const { return m_value; }

    void Next() { m_token = Read(); }

private:
    char At(std::size_t i) const { return i < m_text.size() ? m_text[i] : '\0'; }

    Token Read() {
        while (IsSpace(At(m_pos))) ++m_pos;
        const char c = At(m_pos);
        if (m_pos >= m_text.size()) return Token::End;
        if (c == '\0') return Token::Error;  // the toolkit would stop here: stray text after it
        if (IsDigit(c)) {
            m_value = 0;
            while (IsDigit(At(m_pos))) {
                m_value = m_value * 10 + (At(m_pos++) - '0');
                // The toolkit reads numbers into an int and overflows past this.
                if (m_value > INT_MAX) return Token::Error;
            }
            return Token::Number;
        }
        if (IsAlpha(c)) {
            const std::size_t begin = m_pos++;
            while (IsAlpha(At(m_pos)) || IsDigit(At(m_pos))) ++m_pos;
            const std::string name = m_text.substr(begin, m_pos - begin);
            if (name == "n") return Token::N;
            if (name == "plural") return Token::Plural;
            if (name == "nplurals") return Token::NPlurals;
            return Token::Error;
        }
        const char next = At(m_pos + 1);
        const auto two = [&](Token t) { m_pos += 2; return t; };
        const auto one = [&](Token t) { m_pos += 1; return t; };
        switch (c) {
        case '=': return next == '=' ? two(Token::Equal) : one(Token::Assign);
        case '>': return next == '=' ? two(Token::GreaterOrEqual) : one(Token::Greater);
        case '<': return next == '=' ? two(Token::LessOrEqual) : one(Token::Less);
        case '!': return next == '=' ? two(Token::NotEqual) : Token::Error;
        case '&': return next == '&' ? two(Token::And) : Token::Error;
        case '|': return next == '|' ? two(Token::Or) : Token::Error;
        case '%': return one(Token::Remainder);
        case '?': return one(Token::Question);
        case ':': return one(Token::Colon);
        case ';': return one(Token::Semicolon);
        case '(': return one(Token::Open);
        case ')': return one(Token::Close);
        default: return Token::Error;
        }
    }

    const std::string& m_text;
    std::size_t m_pos = 0;
    Token m_token = Token::Error;
    long m_value = 0;
};

// The toolkit's grammar, level for level. Comparisons and "%" take one operator each (no
// chains: "a == b == c" and "n % 10 % 3" are outside it); "&&", "||" and "?:" nest to the
// right; there is no unary operator.
//   expression:     or ['?' expression ':' expression]
//   or:             and ['||' or]
//   and:            equality ['&&' and]
//   equality:       relational [('==' | '!=') relational]
//   relational:     remainder [('<' | '>' | '<=' | '>=') remainder]
//   remainder:      primary ['%' primary]
//   primary:        'n' | number | '(' expression ')'
class Checker {
public:
    Checker(const std::string& rule, int maxDepth) : m_scan(rule), m_maxDepth(maxDepth) {}

    bool Rule() {
        return Take(Token::NPlurals) && Take(Token::Assign) && Take(Token::Number) && Take(Token::Semicolon) &&
               Take(Token::Plural) && Take(Token::Assign) && Expression() && Take(Token::Semicolon) &&
               m_scan.Current() == Token::End;
    }

    bool TooDeep() const { return m_tooDeep; }

private:
    bool Take(Token t) {
        if (m_scan.Current() != t) return false;
        m_scan.Next();
        return true;
    }

    // Each step that nests in the toolkit's parser (an expression inside another, each further
    // "&&" or "||" of a chain) goes a level deeper here.
    class Level {
    public:
        explicit Level(Checker& c) : m_c(c) { ++m_c.m_depth; }
        ~Level() { --m_c.m_depth; }
        bool Allowed() {
            if (m_c.m_depth <= m_c.m_maxDepth) return true;
            m_c.m_tooDeep = true;
            return false;
        }

    private:
        Checker& m_c;
    };

    bool Expression() {
        Level level(*this);
        if (!level.Allowed() || !Or()) return false;
        if (!Take(Token::Question)) return true;
        return Expression() && Take(Token::Colon) && Expression();
    }

    bool Or() {
        if (!And()) return false;
        if (!Take(Token::Or)) return true;
        Level level(*this);
        return level.Allowed() && Or();
    }

    bool And() {
        if (!Equality()) return false;
        if (!Take(Token::And)) return true;
        Level level(*this);
        return level.Allowed() && And();
    }

    bool Equality() {
        if (!Relational()) return false;
        return !(Take(Token::Equal) || Take(Token::NotEqual)) || Relational();
    }

    bool Relational() {
        if (!Remainder()) return false;
        return !(Take(Token::Less) || Take(Token::Greater) || Take(Token::LessOrEqual) ||
                 Take(Token::GreaterOrEqual)) ||
               Remainder();
    }

    bool Remainder() {
        if (!Primary()) return false;
        return !Take(Token::Remainder) || Primary();
    }

    bool Primary() {
        if (Take(Token::N) || Take(Token::Number)) return true;
        return Take(Token::Open) && Expression() && Take(Token::Close);
    }

    Scanner m_scan;
    int m_maxDepth;
    int m_depth = 0;
    bool m_tooDeep = false;
};

} // namespace

std::string PluralRuleProblem(const std::string& rule, int maxDepth) {
    Checker checker(rule, maxDepth);
    if (checker.Rule()) return {};
    if (checker.TooDeep()) return "its plural expression is nested too deeply";
    return "its plural expression is not a well-formed plural rule";
}
