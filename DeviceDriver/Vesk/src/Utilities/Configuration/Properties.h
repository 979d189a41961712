// A named set of typed entries, and the process-wide registry that ties the sets together.
//
// Every set belongs to one subset of the registry. A set made without a parent starts a subset (an
// instrument's low-level interface does); a set made with a parent joins the parent's subset (the
// device, handlers, calculators and recognisers of that instrument do). A lookup on a set searches
// the set itself, then every enabled set of its subset in the order they joined, and last the
// global set, so one flat key reaches its owner from anywhere in the group and global options are
// reached from everywhere. A disabled set is invisible to every lookup, its own included.
//
// Nothing here is locked: the registry, the sets and their entries must be used by one thread at a
// time. Getters and setters of dynamic entries run inside the operation on the calling thread.
#pragma once

#include "DeviceDriver/Vesk/src/Utilities/Configuration/BaseProperty.h"
#include "DeviceDriver/Vesk/src/Utilities/Configuration/DynamicProperty.h"
#include "DeviceDriver/Vesk/src/Utilities/Configuration/Property.h"
#include "DeviceDriver/Vesk/src/Utilities/Configuration/PropertyValueTypes.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include <boost/any.hpp>

namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration {

class Properties {
public:
    /// An enabled, empty set named xName. With a parent it joins the parent's subset and throws
    /// VeskException 0x10003 when the parent is in none (nothing is registered then). Without a
    /// parent it takes the place of a subset whose sets have all been destroyed, or else opens a new
    /// subset at the end of the registry.
    Properties(Properties* xParent, const std::string& xName);
    /// Leaves the subset (which stays in the registry, possibly empty). Entries live on while a
    /// caller holds them. Once the global set is gone (at unload), sets leave the registry as it is;
    /// the last set of all takes the registry with it.
    ~Properties();

    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;

    /// The name, shown only in the dump; names need not be unique. The owner may rename its set.
    const std::string& GetName() const { return mName; }
    void SetName(const std::string& xName) { mName = xName; }

    /// The entry the lookup finds for xKey, or an empty pointer when no visible set holds it.
    /// Throws VeskException 0x10003 if this set is in no subset, which only a broken registry allows.
    BaseProperty_ptr FindProperty(const std::string& xKey) const;
    /// Whether FindProperty finds xKey. Reads no value and runs no getter.
    bool HasProperty(const std::string& xKey) const;

    /// Switches xTarget on or off for every lookup. A target in no subset keeps its flag.
    static void SetEnabled(Properties* xTarget, bool xEnabled);

    /// The global set, which holds the global options and ends every lookup. Does not fail; empty
    /// once the library is being unloaded.
    static std::shared_ptr<Properties> GetGlobalProperties();

    /// Writes every subset, set and entry of the registry to xStream, one line each: the number of
    /// subsets, per subset the number of its sets, per set its name, state and number of entries,
    /// per entry its key and its value as text. An entry whose value cannot be read as text shows
    /// "-"; "PropertiesDump" shows nothing, being this very dump. Stream failures pass through.
    static std::ostream& Dump(std::ostream& xStream);
    /// Dump into a string.
    static std::string DumpToString();

    /// Puts a new Property<T> holding xValue under xName in this set, replacing any entry of that
    /// name in this set whatever its type or flags. Any name is valid, the empty one included.
    template <typename T> void AddProperty(const std::string& xName, const T& xValue, bool xReadOnly);

    /// The same with a new DynamicProperty<T>; getter and setter may be empty.
    template <typename T>
    void AddDynamicProperty(const std::string& xName, typename DynamicProperty<T>::GetterType xGetter,
        typename DynamicProperty<T>::SetterType xSetter, bool xCache);

    /// The value of the entry the lookup finds, as T: unchanged when the entry holds a T, else
    /// through the entry's text and back (so a number stored as text reads as a number). Throws
    /// VeskException 0x10002 for the empty name or a key found nowhere, 0x10004 when either side of
    /// the conversion has no text form, boost::bad_lexical_cast when the text does not convert
    /// whole; a getter's exceptions pass through.
    template <typename T> T GetValue(const std::string& xName) const;

    /// Writes xValue to the entry the lookup finds; never creates one. A value of the entry's declared
    /// type is handed over unchanged, any other through text, and text given as a character string
    /// (which must not be null) always through the entry's text conversion. Throws VeskException
    /// 0x10002 for the empty name or a key found nowhere, the conversion's failures (which come
    /// before the read-only test), and 0x10001 for a read-only entry; a setter's exceptions pass
    /// through. A failure leaves the entry unchanged.
    template <typename T> void SetValue(const std::string& xName, const T& xValue);

private:
    static constexpr const char* kGetValueNotFound
        = "Property \"%1%\" does not exist in Properties::GetValue()";
    static constexpr const char* kSetValueNotFound
        = "Property \"%1%\" does not exist in Properties::SetValue()";

    /// xFormat with the name in place of %1%.
    static std::string NotFoundMessage(const char* xFormat, const std::string& xName);
    static std::string ValueText(const BaseProperty& xEntry);

    std::map<std::string, BaseProperty_ptr> mEntries;
    std::string mName;
    bool mEnabled = true;
};

template <typename T> void Properties::AddProperty(const std::string& xName, const T& xValue, bool xReadOnly)
{
    mEntries[xName] = std::make_shared<Property<T>>(xValue, xReadOnly);
}

template <typename T>
void Properties::AddDynamicProperty(const std::string& xName, typename DynamicProperty<T>::GetterType xGetter,
    typename DynamicProperty<T>::SetterType xSetter, bool xCache)
{
    mEntries[xName] = std::make_shared<DynamicProperty<T>>(std::move(xGetter), std::move(xSetter), xCache);
}

template <typename T> T Properties::GetValue(const std::string& xName) const
{
    static_assert(kIsPropertyValueType<T> || kIsAccessOnlyType<T>, "not a type the property store can read");
    if (xName.empty())
        throw VeskException(PropertyError::NotFound, NotFoundMessage(kGetValueNotFound, xName), Here());
    // Our own reference keeps the entry alive even if its getter destroys the set that holds it.
    const BaseProperty_ptr entry = FindProperty(xName);
    if (!entry)
        throw VeskException(PropertyError::NotFound, NotFoundMessage(kGetValueNotFound, xName), Here());
    const boost::any value = entry->Get();
    if (const T* typed = boost::any_cast<T>(&value))
        return *typed;
    return BaseProperty::ConverterImplementation<T, PropertyTextForm<T>::kReadable>::StringToValue(
        entry->ToString(value));
}

template <typename T> void Properties::SetValue(const std::string& xName, const T& xValue)
{
    static_assert(kIsPropertyValueType<T> || kIsAccessOnlyType<T> || kIsCharacterString<T>,
        "not a type the property store can write");
    if (xName.empty())
        throw VeskException(PropertyError::NotFound, NotFoundMessage(kSetValueNotFound, xName), Here());
    // Our own reference keeps the entry alive even if its setter destroys the set that holds it.
    const BaseProperty_ptr entry = FindProperty(xName);
    if (!entry)
        throw VeskException(PropertyError::NotFound, NotFoundMessage(kSetValueNotFound, xName), Here());
    if constexpr (kIsCharacterString<T>) {
        entry->Set(entry->FromString(std::string(xValue)));
    } else if (entry->type() == typeid(T)) {
        entry->Set(boost::any(xValue));
    } else {
        entry->Set(entry->FromString(
            BaseProperty::ConverterImplementation<T, PropertyTextForm<T>::kWritable>::ValueToString(xValue)));
    }
}

} // namespace Ostrel::DeviceDriver::Vesk::Utilities::Configuration
