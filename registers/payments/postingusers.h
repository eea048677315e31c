#pragma once
// Who may post entries through a bearer: the stored text is a run of
// 21-character entries (a type letter, "T" everybody, "G" a group or "U" a
// user, and the name cut or padded to 20 characters), at most 50. The
// financial software reads it too, so the format is fixed; an entry counts
// only where it starts at character 1, 22, 43...
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace payments {

inline constexpr std::size_t PostingEntryWidth = 21;
inline constexpr std::size_t MaxPostingEntries = 50;

// The entry of a type letter and a name (cut and padded in characters).
std::string postingCode(char type, std::string_view name);
// The entries of a stored text at their boundaries; blank ones left out and
// a tail shorter than an entry read as if padded.
std::vector<std::string> postingEntries(std::string_view stored);

// One line of the bearer's posting list.
struct PostingChoice {
    char type = 'U';       // 'T', 'G' or 'U'
    std::string name;      // as the user-access library gives it
    std::string code;      // postingCode(type, name)
    bool marked = false;
};

// "Todos", then the user-access library's groups and users in name order,
// each marked when its entry is in `stored`.
std::vector<PostingChoice> postingChoices(std::string_view stored);
// The distinct entries of the marked lines, in list order.
std::vector<std::string> markedCodes(const std::vector<PostingChoice>& list);
// The stored text of those entries (the first MaxPostingEntries at most).
std::string postingText(const std::vector<std::string>& codes);
// The other lines whose entry is the same as line `i`'s (names alike in
// their first 20 characters).
std::vector<std::size_t> sharingCode(const std::vector<PostingChoice>& list, std::size_t i);

}  // namespace payments
