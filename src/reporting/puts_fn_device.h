// An output-only Boost.Iostreams device that hands each delivery to a
// host-installed function.
#ifndef ZEF_REPORTING_PUTS_FN_DEVICE_H
#define ZEF_REPORTING_PUTS_FN_DEVICE_H

#include <boost/function.hpp>
#include <boost/iostreams/categories.hpp>
#include <ios>
#include <string>

namespace qv {

template <class Ch>
class basic_puts_fn_device {
 public:
  typedef Ch char_type;
  typedef boost::iostreams::sink_tag category;
  typedef boost::function1<int, const Ch*> handler_type;

  explicit basic_puts_fn_device(const handler_type& handler) : handler_(handler) {}

  void set_handler(const handler_type& handler) { handler_ = handler; }

  // One call of the handler per delivery, with the characters as one
  // NUL-terminated text. A handler answering -1 (or an empty handler, which
  // throws boost::bad_function_call) fails the write; the stream then
  // stays bad. The failure is remembered so that the text left pending in
  // the stream buffer is not handed to a later handler when the buffer is
  // closed at unload.
  std::streamsize write(const Ch* s, std::streamsize n) {
    if (failed_) throw std::ios_base::failure("puts_fn_device: channel failed before");
    const std::basic_string<Ch> text(s, static_cast<typename std::basic_string<Ch>::size_type>(n));
    int result;
    try {
      result = handler_(text.c_str());
    } catch (...) {
      failed_ = true;
      throw;
    }
    if (result == -1) {
      failed_ = true;
      throw std::ios_base::failure("puts_fn_device: user-defined function returned EOF");
    }
    return n;
  }

 private:
  handler_type handler_;
  bool failed_ = false;
};

typedef basic_puts_fn_device<char> puts_fn_device;

}  // namespace qv

#endif
