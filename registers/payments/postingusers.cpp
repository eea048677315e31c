/*
 * Turns a bearer's stored posting text into a list of lines that can be marked, and the marks back
 * into text. postingChoices splits the text with postingEntries and marks the lines whose code is
 * found there; markedCodes and postingText go the other way. The code is the one link between a
 * line and the text, so both directions build it with postingCode.
 */
#include "registers/payments/postingusers.h"

#include <algorithm>

#include "platform/access/access.h"
#include "runtime/core/numbertext.h"
#include "runtime/core/text.h"

namespace payments {

namespace {

constexpr std::size_t NameWidth = PostingEntryWidth - 1;

// The characters of a UTF-8 text, one string each.
std::vector<std::string_view> characters(std::string_view s) {
    // The pieces are views into the text passed in, which must outlive them.
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t start = i;
        rt::nextChar(s, i);
        out.push_back(s.substr(start, i - start));
    }
    return out;
}

}  // namespace

// 'U' and "Ana" give "UAna" followed by 17 blanks.
std::string postingCode(char type, std::string_view name) {
    return std::string(1, type) + rt::padded(rt::clip(name), NameWidth);
}

std::vector<std::string> postingEntries(std::string_view stored) {
    std::vector<std::string> out;
    auto chars = characters(stored);
    // A blank entry is skipped but still takes its 21 places, so later ones keep their boundaries.
    // A text of 45 characters is read at 0, 21 and 42, the last piece being 3 characters padded to
    // 21.
    for (std::size_t at = 0; at < chars.size(); at += PostingEntryWidth) {
        std::string entry;
        for (std::size_t k = at; k < chars.size() && k < at + PostingEntryWidth; ++k) entry += chars[k];
        if (rt::clip(entry).empty()) continue;
        out.push_back(rt::padded(entry, PostingEntryWidth));
    }
    return out;
}

std::vector<PostingChoice> postingChoices(std::string_view stored) {
    std::vector<PostingChoice> list;
    std::vector<useraccess::UserEntry> entries;
    useraccess::ds_UsersEx(entries);
    for (const auto& e : entries) {
        PostingChoice c;
        // A number of -1 marks a group's entry, named by its group field.
        c.type = e.number == -1 ? 'G' : 'U';
        c.name = std::string(c.type == 'G' ? e.group.clipped() : e.user.clipped());
        if (c.name.empty()) continue;
        list.push_back(std::move(c));
    }
    std::stable_sort(list.begin(), list.end(), [](const PostingChoice& a, const PostingChoice& b) {
        return rt::upper(a.name) < rt::upper(b.name);
    });
    PostingChoice all;
    all.type = 'T';
    all.name = "Todos";
    list.insert(list.begin(), all);
    auto held = postingEntries(stored);
    for (auto& c : list) {
        c.code = postingCode(c.type, c.name);
        // The whole code must match, type letter included, so a group and a user of the same name
        // are marked separately.
        c.marked = std::find(held.begin(), held.end(), c.code) != held.end();
    }
    return list;
}

std::vector<std::string> markedCodes(const std::vector<PostingChoice>& list) {
    std::vector<std::string> out;
    for (const auto& c : list)
        if (c.marked && std::find(out.begin(), out.end(), c.code) == out.end()) out.push_back(c.code);
    return out;
}

std::string postingText(const std::vector<std::string>& codes) {
    std::string out;
    for (std::size_t i = 0; i < codes.size() && i < MaxPostingEntries; ++i) out += codes[i];
    return out;
}

// i must be a valid index; it is not checked here.
std::vector<std::size_t> sharingCode(const std::vector<PostingChoice>& list, std::size_t i) {
    std::vector<std::size_t> out;
    for (std::size_t k = 0; k < list.size(); ++k)
        if (k != i && list[k].code == list[i].code) out.push_back(k);
    return out;
}

}  // namespace payments
