#pragma once
// The lists' searches: the user's text turned into an SQL condition. The
// text reaches SQL only inside one quoted literal, whole; whatever it holds
// (quotes, backslashes, operators, NULs, broken UTF-8) it can only find rows
// or find none.
//
//   auto s = registers::search::like("nome", typed, registers::search::Like::Begins);
//   filter = s.condition;          // the names that begin with the text
//   entry.text(s.pattern);         // the text as searched ("SAO%")
//   l.tabOrder("Nome", registers::search::foldedOrder("nome"), rec.nome);  // the order its index gives
//
//   filter = registers::search::fullText("idxfti", typed);  // every word present
#include <string>
#include <string_view>

namespace registers::search {

// The text as an SQL string literal, E'...', read the same whatever the
// server's string settings: quotes and backslashes doubled, NULs left out,
// every byte that is not part of a UTF-8 character shown as U+FFFD, never cut.
std::string literal(std::string_view text);

// An SQL text expression in capitals without accents, compared byte by byte
// (so LIKE prefixes and the order are served by an index on the same form).
std::string folded(std::string_view sqlText);
// The order of a list searched by `column`'s folded form: that form, then
// the table's key (appended by the list).
std::string foldedOrder(std::string_view column);

// What a LIKE search does with the user's text. In every kind "%" and "_"
// are the user's wildcards and a backslash is an ordinary character.
enum class Like {
    // "%" appended when the text holds none (the entry shows it), so a plain
    // text finds what begins with it; a text with "%" is the whole pattern
    // (an empty text is "%").
    AsTyped,
    // As AsTyped, and the pattern always ends in "%": what it matches begins
    // the value ("%JOSE" finds every value containing JOSE). An empty text
    // finds every row.
    Begins,
    // The text anywhere ("%" on both sides).
    Contains,
    // The text is the whole pattern, as given: without "%" or "_" it
    // matches the whole value only.
    Pattern,
};

struct LikeSearch {
    std::string condition;  // accent- and case-free LIKE on the column
    std::string pattern;    // the text as the entry should show it
    // The pattern begins with a wildcard and holds three characters in a row:
    // no range of the order's index holds its rows, the trigram index of the
    // folded column finds them (List::walkFilter with ContainsWalk).
    bool anywhere = false;
};
LikeSearch like(std::string_view column, std::string_view text, Like kind);

// The text as a LIKE pattern that matches it literally: "%", "_" and the
// backslash escaped for LIKE's default escape character (put it inside
// literal(), with the wildcards of the caller's own around it).
std::string likeEscaped(std::string_view text);

// Accent- and case-free equality of a column with the text.
std::string equalFolded(std::string_view column, std::string_view text);

// Full text: the words of the text, all required, joined by "&". Blanks and
// every tsquery operator character (& | ! ( ) : * < > quote backslash)
// separate words; the characters in `dropped` are removed without
// separating. "caixa  & papel" gives "caixa&papel".
std::string tsQuery(std::string_view text, std::string_view dropped = {});
// `vector` @@ the query in the accent-free Portuguese configuration; a text
// without words finds nothing.
std::string fullText(std::string_view vector, std::string_view text, std::string_view dropped = {});
// The words of a full-text search as the vectors hold them, as an SQL
// text[] (every match holds each of them: a words table's rows of any one
// are the candidates); "" for a text without words.
std::string fullTextWords(std::string_view text, std::string_view dropped = {});
// The rows of a list's order a full-text search tests before it asks its
// own index (List::walkFilter): words common enough find a page within
// them; rarer ones are few enough for the index to read them all.
constexpr int FullTextWalk = 10000;
// The same for a LIKE pattern found anywhere in the value (LikeSearch::anywhere).
constexpr int ContainsWalk = 10000;

}  // namespace registers::search
