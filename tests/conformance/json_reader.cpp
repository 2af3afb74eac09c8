/*
 * Parses a JSON array of flat objects by descending from the array to objects to single values,
 * with one cursor, position_, that moves forward over the text. The methods that read a construct
 * return false at the first problem, and their callers pass this straight up, so nothing is
 * retried. The reason is left in problem_ on the way, and objects() joins it with the cursor's
 * offset into the caller's message. Blanks are skipped before each token by peek(), while strings
 * are read byte by byte without it.
 */
#include "json_reader.hpp"

#include <charconv>
#include <cstdint>
#include <tuple>

#include "markdown/detail/unicode.hpp"

namespace skelda::conformance {

namespace {

// Keeps a view of the text, which must outlive the reader. The cursor is not rewound, so one
// reader parses once.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<std::vector<JsonObject>> objects(std::string& error) {
        std::vector<JsonObject> result;
        if (!expect('['))
            return fail(error);
        // Only peeks, so that the closing bracket is consumed in one place below for empty and
        // filled arrays alike.
        if (!peek(']')) {
            // A comma commits to another object, so "[{},]" fails with "expected '{'".
            do {
                JsonObject object;
                if (!read_object(object))
                    return fail(error);
                result.push_back(std::move(object));
            } while (take(','));
        }
        if (!expect(']'))
            return fail(error);
        skip_blanks();
        if (position_ != text_.size()) {
            problem_ = "text after the array";
            return fail(error);
        }
        return result;
    }

  private:
    // problem_ must be set before this is called. The offset is in bytes from 0 and shows where
    // reading stopped, which for a bad escape is just past the escape letter. Returning nullopt
    // lets callers fail in one statement.
    std::nullopt_t fail(std::string& error) {
        error = "JSON offset " + std::to_string(position_) + ": " + problem_;
        return std::nullopt;
    }

    void skip_blanks() {
        while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\n' ||
                                            text_[position_] == '\r' || text_[position_] == '\t')) {
            ++position_;
        }
    }
    // Skips blanks even when the answer is false, but leaves `c` itself unread.
    bool peek(char c) {
        skip_blanks();
        return position_ < text_.size() && text_[position_] == c;
    }
    // For optional tokens: a miss sets no problem_. Where the token is required, expect() is used,
    // which does.
    bool take(char c) {
        if (!peek(c))
            return false;
        ++position_;
        return true;
    }
    bool expect(char c) {
        if (take(c))
            return true;
        problem_ = std::string("expected '") + c + "'";
        return false;
    }

    bool read_object(JsonObject& object) {
        if (!expect('{'))
            return false;
        if (take('}'))
            return true;
        do {
            std::string key;
            // The quote is only checked, not consumed, because read_string() steps over it itself.
            if (!peek('"')) {
                problem_ = "expected a field name";
                return false;
            }
            if (!read_string(key) || !expect(':'))
                return false;
            JsonValue value;
            if (peek('[')) {
                ++position_;
                value.type = JsonValue::Type::Array;
                if (!take(']')) {
                    // Items go through read_scalar(), which has no case for "[" or "{", so a
                    // nested array or object ends with "expected a value".
                    do {
                        JsonValue item;
                        if (!read_scalar(item))
                            return false;
                        value.items.push_back(std::move(item));
                    } while (take(','));
                    if (!expect(']'))
                        return false;
                }
            } else if (!read_scalar(value)) {
                return false;
            }
            // If a field name is repeated in one object, the later value replaces the earlier one.
            object[std::move(key)] = std::move(value);
        } while (take(','));
        return expect('}');
    }

    bool read_scalar(JsonValue& value) {
        skip_blanks();
        const std::string_view rest = text_.substr(position_);
        if (rest.starts_with('"')) {
            value.type = JsonValue::Type::String;
            return read_string(value.string);
        }
        for (const auto& [word, type, boolean] :
             {std::tuple{std::string_view("true"), JsonValue::Type::Bool, true},
              std::tuple{std::string_view("false"), JsonValue::Type::Bool, false},
              std::tuple{std::string_view("null"), JsonValue::Type::Null, false}}) {
            // Only the beginning is compared. In "trueish" the word "true" is accepted, and the
            // caller then fails on the "i", where it needs a comma or a closing bracket.
            if (rest.starts_with(word)) {
                value.type = type;
                value.boolean = boolean;
                position_ += word.size();
                return true;
            }
        }
        // from_chars does not depend on the locale, unlike strtod. A number outside the range of
        // double, such as 1e999, is reported through `status` and fails as well.
        const auto [end, status] =
            std::from_chars(rest.data(), rest.data() + rest.size(), value.number);
        if (status != std::errc() || end == rest.data()) {
            problem_ = "expected a value";
            return false;
        }
        value.type = JsonValue::Type::Number;
        position_ += static_cast<std::size_t>(end - rest.data());
        return true;
    }

    // Moves the cursor only on success and leaves problem_ to the caller. For "00e9" the result is
    // 0xE9.
    bool read_hex4(std::uint32_t& unit) {
        if (position_ + 4 > text_.size())
            return false;
        const char* begin = text_.data() + position_;
        const auto [end, status] = std::from_chars(begin, begin + 4, unit, 16);
        // from_chars stops quietly at the first character that is no hex digit, so the end must be
        // checked too: "12G4" would otherwise pass as 0x12.
        if (status != std::errc() || end != begin + 4)
            return false;
        position_ += 4;
        return true;
    }

    // Reads the four hex digits of a "\u" escape just read, and the low half that follows
    // a high surrogate, and appends the character.
    bool read_unicode_escape(std::string& out) {
        std::uint32_t code = 0;
        if (!read_hex4(code)) {
            problem_ = "bad \\u escape";
            return false;
        }
        if (code >= 0xD800 && code < 0xDC00 && text_.substr(position_, 2) == "\\u") {
            position_ += 2;
            std::uint32_t low = 0;
            if (!read_hex4(low) || low < 0xDC00 || low >= 0xE000) {
                problem_ = "bad surrogate pair";
                return false;
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(static_cast<char32_t>(code), out);
        return true;
    }

    // Reads a string literal starting at the current quote.
    bool read_string(std::string& out) {
        // The one-letter escapes, and the characters they stand for.
        static constexpr std::string_view ESCAPES = "\"\\/bfnrt";
        // Matched with ESCAPES by index, so both must keep the same length and order: "n" and the
        // line feed are both at index 5.
        static constexpr std::string_view ESCAPED = "\"\\/\b\f\n\r\t";
        ++position_;  // the opening quote
        while (position_ < text_.size()) {
            const char c = text_[position_++];
            if (c == '"')
                return true;
            if (c != '\\') {
                // Bytes are copied one by one, so UTF-8 sequences pass through unchanged. `out` is
                // appended to, not cleared.
                out.push_back(c);
                continue;
            }
            // A backslash as the last byte has nothing to escape; the string is reported as
            // unterminated.
            if (position_ == text_.size())
                break;
            const char escape = text_[position_++];
            if (escape == 'u') {
                if (!read_unicode_escape(out))
                    return false;
                continue;
            }
            const std::size_t which = ESCAPES.find(escape);
            if (which == std::string_view::npos) {
                problem_ = "bad escape";
                return false;
            }
            out.push_back(ESCAPED[which]);
        }
        problem_ = "unterminated string";
        return false;
    }

    std::string_view text_;
    std::size_t position_ = 0;
    std::string problem_;
};

}  // namespace

// `error` is written only on failure and keeps its old content otherwise.
std::optional<std::vector<JsonObject>> parse_json_objects(std::string_view text,
                                                          std::string& error) {
    return Reader(text).objects(error);
}

}  // namespace skelda::conformance
