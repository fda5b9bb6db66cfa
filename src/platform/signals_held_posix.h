// Holds every signal back for a scope, so that a few calls in a row that
// must not be cut apart (a file linked under a name of its own, then renamed
// over the target) run to their end before a signal's action. Included by
// the Linux bodies only.
#ifndef ZEF_PLATFORM_SIGNALS_HELD_POSIX_H
#define ZEF_PLATFORM_SIGNALS_HELD_POSIX_H

#include <csignal>

namespace zef {

class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_{};
};

}  // namespace zef

#endif
