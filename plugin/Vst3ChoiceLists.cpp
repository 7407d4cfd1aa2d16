// The VST3 module's entry point: JUCE's factory (its GetPluginFactory renamed at compile time), with
// one change to what hosts read. JUCE 7.0.5 gives choice parameters a step count but never the
// kIsList flag, so hosts such as Ardour show them as bare numbers rather than lists of their items;
// the edit controller it creates is handed out behind a thin wrapper that adds the flag.
#include "model/ParameterDescriptor.h"
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <atomic>
#include <cstring>
#include <set>

using namespace Steinberg;

extern "C" IPluginFactory* PLUGIN_API juceGetPluginFactory();

namespace
{
/** The host names of the choice parameters, from the parameter model. */
const std::set<juce::String>& choiceNames()
{
    static const auto names = []
    {
        std::set<juce::String> found;
        for (const auto& d : tessilo::parameterTable())
            if (d.kind == tessilo::ParamKind::choice)
                found.insert (d.name);
        return found;
    }();
    return names;
}

/** FUnknown's reference counting for the wrappers below. */
template <typename Self>
struct RefCounted
{
    uint32 addRefImpl() { return ++count; }
    uint32 releaseImpl (Self* self)
    {
        const auto left = --count;
        if (left == 0)
            delete self;
        return left;
    }
    std::atomic<uint32> count { 1 };
};

/** JUCE's edit controller; every interface but IEditController itself is the inner object's own. */
class ListingController final : public Vst::IEditController
{
public:
    explicit ListingController (Vst::IEditController* wrapped) : inner (wrapped) {}
    ~ListingController() { inner->release(); }

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (wanted, Vst::IEditController::iid) || FUnknownPrivate::iidEqual (wanted, IPluginBase::iid)
            || FUnknownPrivate::iidEqual (wanted, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<Vst::IEditController*> (this);
            return kResultOk;
        }
        return inner->queryInterface (wanted, obj);
    }
    uint32 PLUGIN_API addRef() override { return refs.addRefImpl(); }
    uint32 PLUGIN_API release() override { return refs.releaseImpl (this); }

    tresult PLUGIN_API initialize (FUnknown* context) override { return inner->initialize (context); }
    tresult PLUGIN_API terminate() override { return inner->terminate(); }
    tresult PLUGIN_API setComponentState (IBStream* state) override { return inner->setComponentState (state); }
    tresult PLUGIN_API setState (IBStream* state) override { return inner->setState (state); }
    tresult PLUGIN_API getState (IBStream* state) override { return inner->getState (state); }
    int32 PLUGIN_API getParameterCount() override { return inner->getParameterCount(); }

    tresult PLUGIN_API getParameterInfo (int32 index, Vst::ParameterInfo& info) override
    {
        const auto result = inner->getParameterInfo (index, info);
        if (result == kResultOk && info.stepCount > 0
            && choiceNames().count (juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) info.title))) != 0)
            info.flags |= Vst::ParameterInfo::kIsList;
        return result;
    }

    tresult PLUGIN_API getParamStringByValue (Vst::ParamID id, Vst::ParamValue value, Vst::String128 string) override
    {
        return inner->getParamStringByValue (id, value, string);
    }
    tresult PLUGIN_API getParamValueByString (Vst::ParamID id, Vst::TChar* string, Vst::ParamValue& value) override
    {
        return inner->getParamValueByString (id, string, value);
    }
    Vst::ParamValue PLUGIN_API normalizedParamToPlain (Vst::ParamID id, Vst::ParamValue value) override
    {
        return inner->normalizedParamToPlain (id, value);
    }
    Vst::ParamValue PLUGIN_API plainParamToNormalized (Vst::ParamID id, Vst::ParamValue value) override
    {
        return inner->plainParamToNormalized (id, value);
    }
    Vst::ParamValue PLUGIN_API getParamNormalized (Vst::ParamID id) override { return inner->getParamNormalized (id); }
    tresult PLUGIN_API setParamNormalized (Vst::ParamID id, Vst::ParamValue value) override
    {
        return inner->setParamNormalized (id, value);
    }
    tresult PLUGIN_API setComponentHandler (Vst::IComponentHandler* handler) override
    {
        return inner->setComponentHandler (handler);
    }
    IPlugView* PLUGIN_API createView (FIDString name) override { return inner->createView (name); }

private:
    Vst::IEditController* inner;
    RefCounted<ListingController> refs;
};

/** JUCE's factory, handing out its edit controller behind ListingController. */
class ListingFactory final : public IPluginFactory3
{
public:
    explicit ListingFactory (IPluginFactory* wrapped) : inner (wrapped)
    {
        inner->queryInterface (IPluginFactory2::iid, (void**) &inner2);
        inner->queryInterface (IPluginFactory3::iid, (void**) &inner3);
    }
    ~ListingFactory()
    {
        for (auto* f : { (FUnknown*) inner3, (FUnknown*) inner2, (FUnknown*) inner })
            if (f != nullptr)
                f->release();
    }

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        const bool ours = FUnknownPrivate::iidEqual (wanted, FUnknown::iid) || FUnknownPrivate::iidEqual (wanted, IPluginFactory::iid)
                          || (inner2 != nullptr && FUnknownPrivate::iidEqual (wanted, IPluginFactory2::iid))
                          || (inner3 != nullptr && FUnknownPrivate::iidEqual (wanted, IPluginFactory3::iid));
        if (! ours)
        {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        *obj = static_cast<IPluginFactory3*> (this);
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return refs.addRefImpl(); }
    uint32 PLUGIN_API release() override { return refs.releaseImpl (this); }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override { return inner->getFactoryInfo (info); }
    int32 PLUGIN_API countClasses() override { return inner->countClasses(); }
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override { return inner->getClassInfo (index, info); }
    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        return inner2 != nullptr ? inner2->getClassInfo2 (index, info) : kNotImplemented;
    }
    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        return inner3 != nullptr ? inner3->getClassInfoUnicode (index, info) : kNotImplemented;
    }
    tresult PLUGIN_API setHostContext (FUnknown* context) override
    {
        return inner3 != nullptr ? inner3->setHostContext (context) : kNotImplemented;
    }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString wanted, void** obj) override
    {
        if (! isController (cid))
            return inner->createInstance (cid, wanted, obj);

        Vst::IEditController* controller = nullptr;
        const auto result = inner->createInstance (cid, Vst::IEditController::iid, (void**) &controller);
        if (result != kResultOk || controller == nullptr)
        {
            *obj = nullptr;
            return result != kResultOk ? result : kNoInterface;
        }
        auto* wrapper = new ListingController (controller);
        const auto answer = wrapper->queryInterface (wanted, obj);
        wrapper->release();
        return answer;
    }

private:
    bool isController (FIDString cid)
    {
        for (int32 i = 0; i < inner->countClasses(); ++i)
        {
            PClassInfo info {};
            if (inner->getClassInfo (i, &info) == kResultOk && std::memcmp (info.cid, cid, sizeof (TUID)) == 0)
                return std::strcmp (info.category, kVstComponentControllerClass) == 0;
        }
        return false;
    }

    IPluginFactory* inner;
    IPluginFactory2* inner2 = nullptr;
    IPluginFactory3* inner3 = nullptr;
    RefCounted<ListingFactory> refs;
};
} // namespace

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    auto* factory = juceGetPluginFactory();
    return factory != nullptr ? new ListingFactory (factory) : nullptr;
}
