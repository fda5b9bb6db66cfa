// Transforms a test hands to the writer, as a host would write them.
#ifndef ZEF_TESTS_CREATE_TEST_TRANSFORMS_H
#define ZEF_TESTS_CREATE_TEST_TRANSFORMS_H

#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "zefarchiver/writer.h"

namespace zef::test {

// What a test transform does with its input.
enum class TransformKind { UpperCase, EmptyOutput, Fail, RunOutOfMemory };

class TestTransform : public ZEFTransform {
 public:
  TestTransform(TransformKind kind, const char* suffix, bool emptyInputOk, bool emptyOutputOk,
                int* calls = nullptr)
      : kind_(kind), calls_(calls) {
    nameSuffix = suffix;
    acceptsEmptyInput = emptyInputOk ? 1 : 0;
    acceptsEmptyOutput = emptyOutputOk ? 1 : 0;
  }

  bool Apply(const ZEFByteArray& input, ZEFByteArray& output,
             const ZEFTransformParam& param) override {
    if (calls_ != nullptr) ++*calls_;
    lastParamText = param.text != nullptr ? param.text : "";
    switch (kind_) {
      case TransformKind::UpperCase:
        output.Allocate(input.size);
        for (uint64_t i = 0; i < input.size; ++i) {
          output.data[i] = static_cast<uint8_t>(std::toupper(input.data[i]));
        }
        return true;
      case TransformKind::EmptyOutput:
        return true;
      case TransformKind::Fail:
        return false;
      case TransformKind::RunOutOfMemory:
        throw std::bad_alloc();
    }
    return false;
  }

  std::string lastParamText;

 private:
  TransformKind kind_;
  int* calls_;
};

// A chain of one rule; the context that receives it deletes both.
inline ZEFTransformRule* MakeRule(const std::vector<std::string>* extensions,
                                  ZEFTransform* transform, ZEFTransformRule* next = nullptr) {
  ZEFTransformRule* rule = new ZEFTransformRule;
  rule->extensions = extensions;
  rule->transform = transform;
  rule->next = next;
  return rule;
}

}  // namespace zef::test

#endif
