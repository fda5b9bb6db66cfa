// The path string: a multibyte-safe byte string that keeps itself
// normalized, with iteration over its components and appends that follow
// the separator rules.
// The pv names are those the types had in libpv, the closed path library they came with.
#ifndef ZEF_PATHS_PATH_STRING_H
#define ZEF_PATHS_PATH_STRING_H

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>

#include "hxpv/pv_path.h"
#include "paths/mbcs_safe_string.h"
#include "paths/path_components.h"
#include "paths/path_normalizer.h"

namespace zef {

// A piece to append: bytes and their count, or kPvMeasure to take the
// bytes up to the NUL.
struct pvPathPiece {
  static constexpr size_t kPvMeasure = std::string::npos;
  pvPathPiece(const char* t, size_t n = kPvMeasure) : text(t), length(n) {}
  const char* text;
  size_t length;
};

template <class Base>
class pvPathString_ : public Base {
 public:
  using Normalizer = pvStringNormalizer<pvPathString_>;
  using NormalizerHandle = boost::shared_ptr<Normalizer>;
  using size_type = typename Base::size_type;
  using Base::npos;

  // Walks the components: the root prefix ("C:\", "\", "\\server") first,
  // then the names between separators. Edits of the path invalidate it.
  class component_iterator {
   public:
    bool operator==(const component_iterator& other) const { return start_ == other.start_; }
    bool operator!=(const component_iterator& other) const { return start_ != other.start_; }
    component_iterator& operator++() {
      start_ = NextPathComponent(text_, start_, length_);
      length_ = PathComponentLength(text_, start_);
      return *this;
    }
    // The component's text; empty at the end.
    std::string operator*() const {
      return text_[start_] == '\0' ? std::string() : std::string(text_ + start_, length_);
    }
    const char* data() const { return text_ + start_; }
    size_t length() const { return text_[start_] == '\0' ? 0 : length_; }

   private:
    friend class pvPathString_;
    component_iterator(const char* text, size_t start)
        : text_(text), start_(start), length_(PathComponentLength(text, start)) {}
    const char* text_;
    size_t start_;
    size_t length_;
  };

  explicit pvPathString_(const char* text) {
    current_ = defaultNormalizer();
    assign(text, std::strlen(text));
  }

  // The components [first, last) of another path, joined by single
  // separators and normalized.
  pvPathString_(component_iterator first, component_iterator last) {
    current_ = defaultNormalizer();
    if (first == last) return;
    assign(first.data(), first.length());
    for (++first; first != last; ++first) append({pvPathPiece(first.data(), first.length())});
  }

  // A copy would share its default normalizer; paths are not copied.
  pvPathString_(const pvPathString_&) = delete;
  pvPathString_& operator=(const pvPathString_&) = delete;

  void assign(const char* bytes, size_t count) {
    NormalizerHandle normalizer = Detach();
    if (normalizer) {
      normalizer->assign(*this, bytes, count);
    } else {
      this->text_.assign(bytes, count);
    }
    current_ = normalizer;
  }

  void erase(size_type pos, size_type count) {
    NormalizerHandle normalizer = Detach();
    this->text_.erase(pos, count);
    if (normalizer) normalizer->normalize(*this);
    current_ = normalizer;
  }

  void append(std::initializer_list<pvPathPiece> pieces) {
    NormalizerHandle normalizer = Detach();
    size_t room = this->text_.size();
    for (const pvPathPiece& piece : pieces) {
      room += Measured(piece).length + 1;
    }
    this->text_.reserve(room);
    for (const pvPathPiece& piece : pieces) AppendPiece(Measured(piece));
    if (normalizer) normalizer->normalize(*this);
    current_ = normalizer;
  }

  // An empty handle installs the default normalizer.
  void setNormalizer(NormalizerHandle normalizer) {
    current_ = normalizer ? normalizer : defaultNormalizer();
  }

  // Created on first request; one per path object.
  NormalizerHandle defaultNormalizer() {
    if (!default_) default_ = boost::make_shared<pvWellFormedPathNormalizer<pvPathString_>>();
    return default_;
  }

  static size_t rootLength(const char* text) { return PathRootLength(text); }

  component_iterator begin() const { return component_iterator(this->c_str(), 0); }
  component_iterator end() const { return component_iterator(this->c_str(), this->size()); }

 private:
  friend class pvWellFormedPathNormalizer<pvPathString_>;

  NormalizerHandle Detach() {
    NormalizerHandle normalizer;
    normalizer.swap(current_);
    return normalizer;
  }

  static pvPathPiece Measured(const pvPathPiece& piece) {
    if (piece.length != pvPathPiece::kPvMeasure) return piece;
    return pvPathPiece(piece.text, std::strlen(piece.text));
  }

  void AppendPiece(pvPathPiece piece) {
    const char* p = piece.text;
    size_t n = piece.length;
    // Leading separators: none after existing text; on an empty path a run
    // of three or more shrinks to two (a server prefix), a shorter run to one.
    if (!this->empty()) {
      while (n > 0 && pvIsPathSep(*p)) {
        ++p;
        --n;
      }
    } else if (n >= 3 && pvIsPathSep(p[0])) {
      while (n > 2 && pvIsPathSep(p[1]) && pvIsPathSep(p[2])) {
        ++p;
        --n;
      }
    } else if (n > 1 && pvIsPathSep(p[0])) {
      while (n > 1 && pvIsPathSep(p[1])) {
        ++p;
        --n;
      }
    }
    // Trailing separators: at most one stays.
    const char* last_name = n > 0 ? pvFindLastNotSep(p, p + n - 1) : nullptr;
    if (last_name == nullptr) {
      if (n > 1) n = 1;
    } else if (static_cast<size_t>(p + n - 1 - last_name) > 1) {
      n = static_cast<size_t>(last_name - p) + 2;
    }
    if (!this->empty()) {
      const size_type last_separator = this->find_last_of('\\');
      if (last_separator != this->size() - 1) this->text_.push_back('\\');
    }
    this->text_.append(p, n);
  }

  NormalizerHandle current_;
  boost::shared_ptr<pvWellFormedPathNormalizer<pvPathString_>> default_;
};

using PathString = pvPathString_<pvMBCSSafeString>;

}  // namespace zef

#endif
