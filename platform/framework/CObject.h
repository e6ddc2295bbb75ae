#pragma once
// The root of the classes that carry run-time class information.
#include "framework/CRuntimeClass.h"

namespace rvk::framework {

class CObject {
public:
    static const CRuntimeClass classCObject;

    CObject() = default;
    virtual ~CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    virtual const CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* runtimeClass) const;
};

} // namespace rvk::framework
