#pragma once
// Strict JSON text reader that hands out one value at a time, so that a record is filled as its
// text is read and no document is ever built whole: exactly one value, no byte-order mark,
// UTF-8 checked, repeated keys kept for the record mapping to judge, the lexical kind of numbers
// kept, and byte offsets for the messages. Every failure is thrown as a ReadError.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace json {

// Raised inside the reader and turned into one message at the `read` boundary.
struct ReadError {
  std::string message;
  std::uint32_t offset;  // bytes consumed when the failure was found
};

// What the next value is, by its first character.
enum class Next : std::uint8_t { null, boolean, number, string, array, object };

enum class Kind : std::uint8_t { null, boolean, unsigned_int, signed_int, floating, string };

// A value that holds no other, as read.
struct Scalar {
  Kind kind = Kind::null;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;
  double float_value = 0;
  std::string text;  // a string's value
};

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // The next value's kind, blanks before it skipped: "EOF while parsing a value" at the end,
  // "expected value" at a character that begins none.
  Next peek();
  // Bytes consumed so far: after peek(), where the next value begins; after a value, its end.
  std::uint32_t offset() const { return static_cast<std::uint32_t>(pos_); }

  // The next value, which holds no other.
  Scalar scalar();
  // The next value, a string.
  std::string string();

  // A list: first_item() enters it and tells whether an item follows (false: "[]" read whole);
  // after each item, next_item() tells whether another follows (false: its "]" read).
  bool first_item();
  bool next_item();
  // An object: first_key() enters it and reads its first key with the ":" after it, or none
  // for "{}"; after each member's value, next_key() reads the next key, or none at its "}".
  std::optional<std::string> first_key();
  std::optional<std::string> next_key();
  // Bytes consumed after the key last read.
  std::uint32_t key_end() const { return key_end_; }
  // Bytes consumed before the closing bracket last read.
  std::uint32_t close() const { return close_; }

  // The next value whatever it holds, checked like any other.
  void skip();
  // Nothing but blanks after the value: "trailing characters" otherwise.
  void finish();

  // A place to read from again, for a value that may be read in more than one way.
  struct Mark {
    std::size_t pos;
    int depth;
  };
  Mark mark() const { return {pos_, depth_}; }
  void reset(Mark m) {
    pos_ = m.pos;
    depth_ = m.depth;
  }

 private:
  [[noreturn]] void fail_at(std::string message, std::size_t consumed) const;
  [[noreturn]] void fail_peek(std::string message) const;
  void skip_ws();
  bool at_end() const { return pos_ >= text_.size(); }
  char current() const { return text_[pos_]; }
  void enter();
  bool closed(char bracket);
  std::string key();
  void ident(std::string_view word);
  void number(Scalar& out);
  std::uint32_t hex4();
  std::size_t utf8_length() const;
  std::string string_body();

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::uint32_t key_end_ = 0;
  std::uint32_t close_ = 0;
};

// " at line L column C" for a failure after `offset` consumed bytes of `text`.
std::string position_suffix(std::string_view text, std::uint32_t offset);

}  // namespace json
