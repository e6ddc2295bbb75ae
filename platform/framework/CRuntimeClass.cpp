/*
 * Keeps a table from class name to CRuntimeClass, filled by the constructor and searched by
 * FromName, with a mutex around both. Creation by name looks the class up and then calls its
 * factory.
 */
#include "framework/CRuntimeClass.h"

#include <map>
#include <mutex>
#include <string>

namespace rvk::framework {

namespace {

// Classes register from static initialisers in any order, so the list is built on first use.
struct ClassList {
    std::mutex mutex;
    // The transparent std::less<> lets FromName search with a string_view without building a
    // string.
    std::map<std::string, const CRuntimeClass*, std::less<>> byName;
};

ClassList& Classes() {
    static ClassList list;
    return list;
}

} // namespace

CRuntimeClass::CRuntimeClass(const char* className, CreateFn create, const CRuntimeClass* baseClass)
    : m_lpszClassName(className), m_pfnCreateObject(create), m_pBaseClass(baseClass) {
    ClassList& list = Classes();
    std::lock_guard<std::mutex> lock(list.mutex);
    list.byName.emplace(className, this);
}

CObject* CRuntimeClass::CreateObject() const {
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* baseClass) const {
    // The walk starts at the class itself, so a class counts as derived from itself.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == baseClass) return true;
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(std::string_view className) {
    ClassList& list = Classes();
    std::lock_guard<std::mutex> lock(list.mutex);
    const auto it = list.byName.find(className);
    return it == list.byName.end() ? nullptr : it->second;
}

CObject* CRuntimeClass::CreateObject(std::string_view className) {
    // FromName has released the lock by the time the factory runs, so a constructor may look up
    // classes itself.
    const CRuntimeClass* c = FromName(className);
    return c ? c->CreateObject() : nullptr;
}

} // namespace rvk::framework
