/*
 * Holds the root's class record, which has no base, and answers kind queries through the virtual
 * GetRuntimeClass.
 */
#include "framework/CObject.h"

namespace rvk::framework {

const CRuntimeClass CObject::classCObject{"CObject", nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const {
    return &classCObject;
}

bool CObject::IsKindOf(const CRuntimeClass* runtimeClass) const {
    return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}

} // namespace rvk::framework
