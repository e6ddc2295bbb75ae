#pragma once
// Run-time class information and dynamic creation: each class that is made by name (documents,
// frames and views that templates create) carries one CRuntimeClass, and every CRuntimeClass
// is listed by its name so that it can be found and created from the name alone.
#include <string_view>

namespace rvk::framework {

class CObject;

struct CRuntimeClass {
    using CreateFn = CObject* (*)();

    // Lists the class under its name; a later class of the same name is not listed (the first
    // one keeps the name).
    CRuntimeClass(const char* className, CreateFn create, const CRuntimeClass* baseClass);
    CRuntimeClass(const CRuntimeClass&) = delete;
    CRuntimeClass& operator=(const CRuntimeClass&) = delete;

    // A new object of the class, owned by the caller; null when the class cannot be created.
    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* baseClass) const;

    // The class listed under the name (exact comparison), or null.
    static const CRuntimeClass* FromName(std::string_view className);
    // A new object of the class listed under the name; null when unknown or not creatable.
    static CObject* CreateObject(std::string_view className);

    const char* const m_lpszClassName;
    const CreateFn m_pfnCreateObject;
    const CRuntimeClass* const m_pBaseClass;
};

} // namespace rvk::framework

#define RUNTIME_CLASS(cls) (&cls::class##cls)

// In the class body. The class must derive from CObject.
#define DECLARE_DYNAMIC(cls)                                                                       \
public:                                                                                            \
    static const ::rvk::framework::CRuntimeClass class##cls;                                       \
    const ::rvk::framework::CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(cls)                                                                     \
    DECLARE_DYNAMIC(cls)                                                                           \
    static ::rvk::framework::CObject* CreateObject();

// In one source file, inside the namespace of the class.
#define IMPLEMENT_DYNAMIC(cls, base)                                                               \
    const ::rvk::framework::CRuntimeClass cls::class##cls { #cls, nullptr, RUNTIME_CLASS(base) };  \
    const ::rvk::framework::CRuntimeClass* cls::GetRuntimeClass() const {                          \
        return RUNTIME_CLASS(cls);                                                                 \
    }

#define IMPLEMENT_DYNCREATE(cls, base)                                                             \
    ::rvk::framework::CObject* cls::CreateObject() {                                               \
        return new cls;                                                                            \
    }                                                                                              \
    const ::rvk::framework::CRuntimeClass cls::class##cls {                                        \
#cls, &cls::CreateObject, RUNTIME_CLASS(base)                                              \
    };                                                                                             \
    const ::rvk::framework::CRuntimeClass* cls::GetRuntimeClass() const {                          \
        return RUNTIME_CLASS(cls);                                                                 \
    }
