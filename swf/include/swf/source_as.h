#pragma once
// SourceAs: the one check behind every Assign of the library (tags, actions, records, builder
// objects). Assign copies state between objects of exactly the same class; the copy itself is
// the class's copy assignment wherever that copies everything Assign must.

#include <stdexcept>
#include <string>
#include <typeinfo>

namespace swf {

// The source as the class of target: a source of exactly that class, else std::invalid_argument
// naming both classes.
template <class T, class Base>
const T& SourceAs(const T& target, const Base& source) {
  if (typeid(source) != typeid(target)) {
    throw std::invalid_argument("cannot assign a " + std::string(typeid(source).name()) + " to a " +
                                std::string(typeid(target).name()));
  }
  return static_cast<const T&>(source);
}

}  // namespace swf
