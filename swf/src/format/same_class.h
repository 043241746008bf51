#pragma once
// The check of the Assign operations of the value classes that tags hold (styles, records): a
// source of exactly the target's class, else std::invalid_argument.

#include <stdexcept>
#include <string>
#include <typeinfo>

namespace swf {

template <class Base, class T>
const T& SameClass(const Base& source, const T& target) {
  if (typeid(source) != typeid(target)) {
    throw std::invalid_argument("cannot assign a " + std::string(typeid(source).name()) + " to a " +
                                std::string(typeid(target).name()));
  }
  return static_cast<const T&>(source);
}

}  // namespace swf
