#pragma once
// One column of many rows as a single SQL array literal, so a batch of rows
// reaches the server as one short statement ("unnest(a, b, ...)") instead of
// a VALUES list the server parses and types value by value. The literal is
// an E'...' string, read the same under either backslash mode.
#include <string>
#include <string_view>

#include "runtime/core/numbers.h"

class SqlArray {
public:
    explicit SqlArray(std::string_view type) : type_(type) { text_ = "E'{"; }

    // A text as TXTSQL writes it: trailing blanks cut, carriage returns and
    // NULs dropped, and NULL when nothing is left (or it starts with a NUL).
    void add(std::string_view v) {
        std::size_t end = v.size();
        while (end > 0 && v[end - 1] == ' ') --end;
        separate();
        if (end == 0 || v.front() == '\0') {
            text_ += "NULL";
            return;
        }
        text_ += '"';
        for (std::size_t i = 0; i < end; ++i) {
            char c = v[i];
            switch (c) {
            case '\r':
            case '\0': break;
            case '\'': text_ += "''"; break;
            case '"': text_ += "\\\\\""; break;     // \" in the array, its backslash doubled in E''
            case '\\': text_ += "\\\\\\\\"; break;  // \\ in the array, each doubled in E''
            default: text_ += c;
            }
        }
        text_ += '"';
    }
    void null() {
        separate();
        text_ += "NULL";
    }
    void add(rt::Long v) {
        separate();
        text_ += std::to_string(v);
    }
    void flag(bool v) {
        separate();
        text_ += v ? 't' : 'f';
    }
    void reserve(std::size_t bytes) { text_.reserve(bytes); }
    bool empty() const { return first_; }
    // The literal cast to its array type, e.g. E'{"a",NULL}'::text[].
    std::string sql() const {
        std::string s;
        appendTo(s);
        return s;
    }
    void appendTo(std::string& s) const {
        s.append(text_).append("}'::").append(type_).append("[]");
    }
    std::size_t size() const { return text_.size() + type_.size() + 6; }

private:
    void separate() {
        if (!first_) text_ += ',';
        first_ = false;
    }
    std::string type_, text_;
    bool first_ = true;
};

