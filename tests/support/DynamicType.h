#pragma once

#include <typeinfo>

// The class an object really has: typeid of a reference, so that the
// expression that finds the object is evaluated once, outside typeid.
template <class T> const std::type_info& DynamicType(const T& object)
{
    return typeid(object);
}
