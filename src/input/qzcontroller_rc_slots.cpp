/*
 * Turns channels, keys and buttons into one value per function, kept in m_FunctionValue. Key and
 * button events change m_DigitalValue at once or note a held direction in m_KeyInput, which
 * StepDigital turns into movement over time. Update then takes the digital value or the channel,
 * whichever the function's slot asks for, bends it by expo and rate and clamps it. The setters
 * edit the slots of the current layout, carry the change to linked functions with higher numbers
 * and mostly put the values back to rest. The remaining methods describe assignments as text.
 */
#include "core/memory/qzmemory.h"
#include "input/qzcontroller_rc.h"
#include "input/qzcontroller_rc_texts.h"
#include "input/qzfunctioninfo.h"
#include "system/qzsysinputdevice_mouse.h"
#include "system/qzsyskeycodes.h"

#include <cmath>
#include <new>

// Starts empty; the order of the entries is the order in which qzcontroller_rc_GetAllowedKeysText
// lists them.
qzlist<int32_t> qzcontroller_rc_allowed_keys;

namespace
{
constexpr float kOutputLimit = 1.5f;
// Far outside the clamped range, so a reader can tell an automatic function from any real value.
constexpr float kAutomaticValue = -1000.0f;
constexpr float kResetHoldMove = 0.2f; // input movement that ends a held rest value

// Function values stay in -1.5..1.5; below, or not a number, is -1.5.
float ClampOutput(float v)
{
    // Written as a negated comparison because every comparison with NaN is false, which sends NaN
    // into this branch.
    if (!(v >= -kOutputLimit))
    {
        return -kOutputLimit;
    }
    return v > kOutputLimit ? kOutputLimit : v;
}

// Digital values stay in -1..1; a value that is not a number (a broken speed) falls back to rest.
float ClampDigital(float v, float rest)
{
    // Has to come first: NaN would pass both comparisons below unchanged, and StepDigital would
    // then add to it on every later step.
    if (std::isnan(v))
    {
        return rest;
    }
    return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}

// The helicopter's collective and its sub-functions: "Pitch" and "Pitch-1" to "Pitch-4".
bool IsCollective(const qzstring& name)
{
    // The length test lets exactly one character follow the dash, so "Pitch-1" passes and
    // "Pitch-10" does not.
    return name == qzstring("Pitch") || (name.GetLength() == 7 && name.CompareN(qzstring("Pitch-"), 6) == 0);
}

// A key code shown as the character with that code; "-" for no key.
qzstring KeyCharacter(int32_t key)
{
    qzstring text;
    if (key <= 0)
    {
        text.AppendChar(u'-');
    }
    else if (key <= 0xFFFF)
    {
        // Code 65 shows as "A". The range test above keeps the cast from cutting off higher bits.
        text.AppendChar(char16_t(key));
    }
    else
    {
        text.AppendChar(u'?');
    }
    return text;
}

// Which direction of a key or button slot the event names: keys for key slots, channels for button slots.
void MatchBinding(const qzconfiginfo_rc& slot, int32_t key, int32_t button, bool& low, bool& high)
{
    // Any other mode leaves low and high as they are, so callers set both to false first. The
    // first key or button is the low direction, the second the high one.
    if (slot.output_channel_mode == qzconfiginfo_rc::kKeys)
    {
        // 0 stands for no key, so the test key > 0 keeps an event without a key from matching an
        // unbound slot. Buttons start at 0 and use -1 for none.
        low = key > 0 && slot.key1 == key;
        high = key > 0 && slot.key2 == key;
    }
    else if (slot.output_channel_mode == qzconfiginfo_rc::kButtons)
    {
        low = button >= 0 && slot.button1 == button;
        high = button >= 0 && slot.button2 == button;
    }
}

// Walks function i and its sub-functions (links point forward only, so the walk ends).
template <typename Visit> void ForFunctionAndLinks(int32_t function, const Visit& visit)
{
    // The function itself must exist, as its entry is used without a test. One that is reachable
    // over two links is visited twice, so visit must bear repetition.
    visit(function);
    const qzfunctioninfo* info = qzfunctioninfo_table[function];
    for (int32_t link : info->links)
    {
        if (link > function && link < qzfunctioninfo::kTableSize && qzfunctioninfo_table[link] != nullptr)
        {
            ForFunctionAndLinks(link, visit);
        }
    }
}
} // namespace

qzcontroller_rc* qzcontroller_rc::ConstructCopy(const qzcontroller_rc& source)
{
    // qzmemory_Create cannot reach the private copy constructor; this is its body.
    void* memory = qzmemory_Allocate(sizeof(qzcontroller_rc), true);
    // Null when the allocation fails. Otherwise the caller receives the only pointer to the copy.
    return memory != nullptr ? ::new (memory) qzcontroller_rc(source) : nullptr;
}

void qzcontroller_rc::Assign(const qzcontroller_rc& source)
{
    if (this != &source)
    {
        *this = source;
    }
}

// The loops in these methods use the null result as their end mark: they stop at the first empty
// table entry or at kFunctions, so an entry behind a gap would not be reached by them.
const qzfunctioninfo* qzcontroller_rc::Function(int32_t function)
{
    return function >= 0 && function < kFunctions ? qzfunctioninfo_table[function] : nullptr;
}

void qzcontroller_rc::ListFunctions(qzlist<uint64_t>& hashes) const
{
    hashes.Clear();
    for (int32_t i = 0; Function(i) != nullptr; ++i)
    {
        // Functions without a name are left out, so a position in the list is not a function
        // number.
        if (!Function(i)->name.IsEmpty())
        {
            hashes.PushBack(Function(i)->name_hash);
        }
    }
}

float qzcontroller_rc::GetFunctionValue(uint64_t functionHash) const
{
    for (int32_t i = 0; Function(i) != nullptr; ++i)
    {
        if (Function(i)->name_hash == functionHash && !Function(i)->name.IsEmpty())
        {
            return m_FunctionValue[i];
        }
    }
    // An unknown hash reads as 0, just like a function resting at 0. An automatic function reads
    // as -1000 once Update has run.
    return 0.0f;
}

void qzcontroller_rc::SetFunctionValueByHash(uint64_t functionHash, float value)
{
    if (functionHash == 0)
    {
        return;
    }
    for (int32_t i = 0; Function(i) != nullptr; ++i)
    {
        if (Function(i)->name_hash == functionHash && !Function(i)->name.IsEmpty())
        {
            SetFunctionValue(uint32_t(i), value);
            return;
        }
    }
}

int32_t qzcontroller_rc::FindFunction(const qzstring& name) const
{
    return qzfunctioninfo_FindByName(name);
}

// The value lasts until the next Update computes the function again, unless a reset hold keeps it.
// A negative number turns into a huge unsigned one and fails the range test. An automatic function
// ignores the call and does not pass it on to its links either.
void qzcontroller_rc::SetFunctionValue(uint32_t function, float value)
{
    if (function >= uint32_t(kFunctions) || Function(int32_t(function)) == nullptr ||
        CurrentSlots()[function].output_channel_mode == qzconfiginfo_rc::kAutomatic)
    {
        return;
    }
    m_FunctionValue[function] = ClampOutput(value);
    for (int32_t link : Function(int32_t(function))->links)
    {
        // Only links to higher numbers are followed, so the recursion ends even if functions link
        // to each other. Each linked function clamps the value for itself.
        if (link > int32_t(function))
        {
            SetFunctionValue(uint32_t(link), value);
        }
    }
}

// Both times are unused: movement over time belongs to StepDigital, and this can be called with
// zeros to refresh the values, as ResetSwitchStates does.
void qzcontroller_rc::Update(double /*frameTime*/, double /*simulationTime*/)
{
    Poll();
    const bool hasChannels = GetChannelCount() > 0;
    const qzconfiginfo_rc* slots = CurrentSlots();
    // Each slot owns two blocks of kFunctions entries, the first for dual rate off and the second
    // for on. With F for kFunctions, function 3 of slot 1 with dual rate on is entry 2F + F + 3.
    const float* expo = &m_Expo[2 * kFunctions * m_ActualSlot];
    const float* rate = &m_Rate[2 * kFunctions * m_ActualSlot];
    for (int32_t i = 0; Function(i) != nullptr; ++i)
    {
        const qzfunctioninfo& info = *Function(i);
        const qzconfiginfo_rc& slot = slots[i];
        // The input starts at the rest value, so an unassigned function or an unknown mode comes
        // out of the curve at rest.
        const float c = info.default_value;
        float a = c;
        switch (slot.output_channel_mode)
        {
        case qzconfiginfo_rc::kChannel:
        {
            // The range test comes first: a stored output_map may hold anything.
            const bool valid = IsChannel(slot.output_map);
            const float v = valid ? m_ChannelValue[slot.output_map] : 0.0f;
            // The keyboard layout takes the channel as it is, without calibration or bounds.
            if (m_DeviceType == kLayoutKeyboard)
            {
                a = valid ? slot.output_sign * v : c;
            }
            else if (!valid || m_IsCalibrated == 0 || !hasChannels)
            {
                a = c;
            }
            else if (slot.analog_mode == 3)
            {
                // An incremental stick sets a speed, not a position. Deflections above 0.2 add up
                // in m_KeyInput until StepDigital moves the digital value by them and clears the
                // sum; smaller ones are ignored, so a stick slightly off centre does not creep.
                if (std::fabs(v) > 0.2f)
                {
                    m_KeyInput[i] += v;
                }
                a = m_DigitalValue[i] * slot.output_sign;
            }
            else
            {
                // Maps the slot's bounds to -1..1 before the sign: with lower bound 0 and range 1,
                // a channel at 0.75 gives 0.75 * 2 - 1 = 0.5. The range must not be zero.
                a = ((v - slot.lower_bound) / slot.bound_range * 2.0f - 1.0f) * slot.output_sign;
            }
            break;
        }
        case qzconfiginfo_rc::kButtons:
        case qzconfiginfo_rc::kKeys:
            a = m_DigitalValue[i];
            break;
        case qzconfiginfo_rc::kAutomatic:
            m_FunctionValue[i] = kAutomaticValue;
            // Skips the curve, the clamp, the reset hold and the record in m_LastFunctionValue.
            continue;
        default:
            break;
        }
        // Functions before the dual-rate switch saw its state of the previous update.
        if (info.function_type == 5)
        {
            // Decided on the input before its curve. The switch itself and the functions after it
            // already use the new state in this pass.
            m_DualRateActive = a > 0.1f ? 1 : 0;
        }
        if (m_ResetHold[i] != 0)
        {
            // After a reset the function keeps its reset value until its input moves more than 0.2
            // from the one noted then; from 0.5, an input of 0.6 still holds and 0.8 lets go. This
            // pass only ends the hold, and the next Update computes the new value.
            if (std::fabs(m_ResetHoldInput[i] - a) > kResetHoldMove)
            {
                m_ResetHold[i] = 0;
            }
        }
        else
        {
            const int32_t k = kFunctions * m_DualRateActive + i;
            const float e = expo[k];
            const float r = rate[k];
            float y = 0.0f;
            if (std::fabs(c) < 0.001f)
            {
                // Expo e blends a straight line with a cube: at a = 0.5 and r = 1, e = 0 gives
                // 0.5, e = 0.5 gives 0.3125 and e = 1 gives 0.125. Full input gives r whatever e
                // is.
                y = ((e * a) * a + (1.0f - e)) * a * r;
            }
            else
            {
                // Resting functions curve from their rest value; rate r spans 2r from there.
                const float x = (a - c) * 0.5f;
                // For a rest of -1, full input 1 makes x = 1, and y is 2r - 1: 1 at rate 1, 0 at
                // rate 0.5. At rest x is 0, so y is exactly c.
                y = ((x * e) * x + (1.0f - e)) * x * (r + r) + c;
            }
            m_FunctionValue[i] = ClampOutput(y);
        }
        m_LastFunctionValue[i] = m_FunctionValue[i];
    }
}

// Moves the digital values on by dt seconds. Modes 1 and 3 were already stepped by OnKeyDown and
// are merely clamped here.
void qzcontroller_rc::StepDigital(double dt)
{
    const float t = float(dt);
    const qzconfiginfo_rc* slots = CurrentSlots();
    for (int32_t i = 0; Function(i) != nullptr; ++i)
    {
        const qzconfiginfo_rc& slot = slots[i];
        const float c = Function(i)->default_value;
        const float s = slot.speed;
        float& k = m_KeyInput[i];
        float d = m_DigitalValue[i];
        if (slot.output_channel_mode == qzconfiginfo_rc::kButtons || slot.output_channel_mode == qzconfiginfo_rc::kKeys)
        {
            switch (slot.digital_mode)
            {
            case 0:
                continue; // a toggle keeps exactly what the key set
            case 2:
                // The function follows the key and falls back to rest on release. One that rests
                // off centre answers in one direction only: with rest -1, the high side gives 1
                // and the low side leaves it at -1.
                if (std::fabs(c) < 0.001f)
                {
                    d = k > 0.001f ? 1.0f : (k < -0.001f ? -1.0f : 0.0f);
                }
                else if (c >= 0.0f)
                {
                    d = k < -0.001f ? -1.0f : c;
                }
                else
                {
                    d = k > 0.001f ? 1.0f : c;
                }
                break;
            case 4:
                // Moves at the slot's speed while held and stays where it is on release: speed 0.5
                // held for two seconds travels 1.
                if (std::fabs(k) > 0.001f)
                {
                    d += k * s * t;
                }
                break;
            case 5:
            {
                // A spring back to rest; a held key pushes against it.
                const float push = std::fabs(k) > 0.001f ? (2.0f * std::fabs(c) + 2.0f) * s * (t * k) : 0.0f;
                d = d + push - 2.0f * (d - c) * s * t;
                break;
            }
            default:
                break;
            }
        }
        else if (slot.output_channel_mode == qzconfiginfo_rc::kChannel && slot.analog_mode == 3)
        {
            d += k * s * t;
            // Used up here; otherwise the same stick deflection would be counted again on the next
            // step.
            k = 0.0f;
        }
        m_DigitalValue[i] = ClampDigital(d, c);
    }
}

// Codes 283 to 292 count as 48 to 57, so 285 and 50 are the same key. Events are folded before
// they are matched and bindings before they are stored, and the two must stay alike or a key bound
// by one code would miss the other.
int32_t qzcontroller_rc::FoldKey(int32_t key)
{
    return key >= 283 && key <= 292 ? key - 283 + 48 : key;
}

// Returns how many function directions the event acted on, 0 if none. One key may drive several
// functions. An event with modifiers is left alone.
int32_t qzcontroller_rc::OnKeyDown(int32_t key, int32_t modifiers, int32_t button)
{
    if (modifiers != 0 || Function(0) == nullptr)
    {
        return 0;
    }
    key = FoldKey(key);
    int32_t count = 0;
    qzconfiginfo_rc* slots = CurrentSlots();
    for (int32_t i = 0; Function(i) != nullptr; ++i)
    {
        const qzconfiginfo_rc& slot = slots[i];
        bool low = false;
        bool high = false;
        MatchBinding(slot, key, button, low, high);
        if ((!low && !high) || slot.digital_mode < 0 || slot.digital_mode > 5)
        {
            continue;
        }
        const float c = Function(i)->default_value;
        float& d = m_DigitalValue[i];
        // High is handled before low. The setters keep one key off both sides, but a slot that
        // names it twice gets both actions in this order.
        const bool sides[2] = {high, low};
        for (int32_t side = 0; side < 2; ++side)
        {
            if (!sides[side])
            {
                continue;
            }
            const bool up = side == 0;
            ++count;
            switch (slot.digital_mode)
            {
            case 0:
                // With rest 0 the high side switches 0 to 1 and 1 back to 0, and from -1 it goes
                // straight to 1. The low side mirrors this with -1.
                if (up)
                {
                    d = d - c >= 0.001f ? c : 1.0f;
                }
                else
                {
                    d = d - c > -0.001f ? -1.0f : c;
                }
                break;
            case 1:
            {
                const float m = std::fabs(c);
                if (m > 0.001f)
                {
                    // Three positions -m, 0, m with wrap-around.
                    d += up ? m : -m;
                    // With m = 1 repeated high presses run -1, 0, 1, -1. The 0.001 margin keeps a
                    // rounding error at the end position from counting as past it.
                    if (up && d > m + 0.001f)
                    {
                        d = -m;
                    }
                    if (!up && d < -m - 0.001f)
                    {
                        d = m;
                    }
                }
                else
                {
                    // From rest 0 high presses run 0.5, 1 and back to 0; low presses do the same
                    // on the negative side.
                    d += up ? 0.5f : -0.5f;
                    if ((up && d > 1.001f) || (!up && d < -1.001f))
                    {
                        d = c;
                    }
                }
                break;
            }
            case 3:
                // Steps of 0.2 that stop at the ends instead of wrapping: five presses lead from 0
                // to 1.
                d += up ? 0.2f : -0.2f;
                if (d > 1.001f)
                {
                    d = 1.0f;
                }
                if (d < -1.001f)
                {
                    d = -1.0f;
                }
                break;
            default: // 2, 4, 5 act while held
                // Only the direction is noted; StepDigital does the moving. Pressing the opposite
                // side while the first is still down takes over.
                m_KeyInput[i] = up ? 1.0f : -1.0f;
                break;
            }
        }
    }
    return count;
}

// Uses the same conditions as OnKeyDown but changes nothing, so the two must be kept in step.
// Button -1 rules out the button slots.
bool qzcontroller_rc::BindsKey(int32_t key) const
{
    if (Function(0) == nullptr)
    {
        return false;
    }
    key = FoldKey(key);
    const qzconfiginfo_rc* slots = CurrentSlots();
    for (int32_t i = 0; Function(i) != nullptr; ++i)
    {
        bool low = false;
        bool high = false;
        MatchBinding(slots[i], key, -1, low, high);
        if ((low || high) && slots[i].digital_mode >= 0 && slots[i].digital_mode <= 5)
        {
            return true;
        }
    }
    return false;
}

// Modifiers are not looked at, so a key let go while a modifier is down still ends its movement.
int32_t qzcontroller_rc::OnKeyUp(int32_t key, int32_t /*modifiers*/, int32_t button)
{
    key = FoldKey(key);
    int32_t count = 0;
    const qzconfiginfo_rc* slots = CurrentSlots();
    for (int32_t i = 0; Function(i) != nullptr; ++i)
    {
        const qzconfiginfo_rc& slot = slots[i];
        bool low = false;
        bool high = false;
        MatchBinding(slot, key, button, low, high);
        if (slot.digital_mode != 2 && slot.digital_mode != 4 && slot.digital_mode != 5)
        {
            continue;
        }
        // A release counts only if its own direction is still the active one: press high, press
        // low, release high, and the function goes on moving low.
        if (low && m_KeyInput[i] < -0.001f)
        {
            m_KeyInput[i] = 0.0f;
            ++count;
        }
        if (high && m_KeyInput[i] > 0.001f)
        {
            m_KeyInput[i] = 0.0f;
            ++count;
        }
    }
    return count;
}

void qzcontroller_rc::ResetSwitchStates(bool inFlight)
{
    if (m_MouseDevice != nullptr)
    {
        m_MouseDevice->SetPosition(0, 0);
    }
    // The mouse is centred above first because this call polls the device. The values it computes
    // are the ones noted for the reset holds below.
    Update(0.0, 0.0);
    for (int32_t i = 0; Function(i) != nullptr; ++i)
    {
        const qzfunctioninfo& info = *Function(i);
        const float c = info.default_value;
        if (info.reset_on_restart != 0)
        {
            // While a hold is already on, m_FunctionValue is the reset value and not the input, so
            // a second reset keeps the input noted by the first.
            if (m_ResetHold[i] == 0)
            {
                m_ResetHoldInput[i] = m_FunctionValue[i];
            }
            m_ResetHold[i] = 2;
            m_FunctionValue[i] = c;
            m_DigitalValue[i] = c;
            m_KeyInput[i] = 0.0f;
            if (inFlight && info.name == qzstring("Retractable-Gear"))
            {
                // A model placed in flight starts with its gear up.
                m_FunctionValue[i] = -m_FunctionValue[i];
                // Turned over along with the output, so a key or button slot agrees with it when
                // the hold ends.
                m_DigitalValue[i] = -m_DigitalValue[i];
            }
        }
        else
        {
            // A key held through the restart keeps its function moving (the throttle rises again from idle); its
            // release clears the input as ever.
            m_ResetHold[i] = 0;
            m_DigitalValue[i] = c;
            // Matches every name that begins with "Throttle". The value 0 is the middle of -1..1,
            // so a model placed in flight starts at half throttle where keys or incremental sticks
            // drive it.
            if (inFlight && info.name.CompareN(qzstring("Throttle"), 8) == 0)
            {
                m_DigitalValue[i] = 0.0f;
            }
            else if (!inFlight && IsCollective(info.name))
            {
                // Keys and incremental sticks hold the collective where the last model left it, and its rest is
                // the middle, where a helicopter hovers: on the ground it starts at the bottom, as a throttle.
                m_DigitalValue[i] = -1.0f;
            }
        }
    }
    // Channel gains, offsets and overrides set before the reset do not outlive it.
    for (int32_t ch = 0; ch < kChannels; ++ch)
    {
        m_ChannelGain[ch] = 1.0f;
        m_ChannelOffset[ch] = 0.0f;
        m_ChannelOverride[ch] = kNoOverride;
    }
}

// Puts output, digital value and held input to rest together, so that no old movement goes on
// under a new assignment. A reset hold stays as it is.
void qzcontroller_rc::ResetValues(int32_t function)
{
    const qzfunctioninfo* info = Function(function);
    if (info == nullptr)
    {
        return;
    }
    m_FunctionValue[function] = info->default_value;
    m_DigitalValue[function] = info->default_value;
    m_KeyInput[function] = 0.0f;
}

// Choosing the channel the function already has does nothing at all, not even for its links.
// Otherwise each linked function applies the same test for itself.
void qzcontroller_rc::SetFunctionChannel(int32_t function, int32_t channel)
{
    if (Function(function) == nullptr || CurrentSlots()[function].output_map == channel)
    {
        return;
    }
    CurrentSlots()[function].output_map = channel;
    // The channel number also decides the input type: channels that stand for buttons switch the
    // slot to button mode.
    SetFunctionInputType(function, IsButtonChannel(channel) ? qzconfiginfo_rc::kButtons : qzconfiginfo_rc::kChannel);
    for (int32_t link : Function(function)->links)
    {
        if (link > function)
        {
            SetFunctionChannel(link, channel);
        }
    }
    // Needed although SetFunctionInputType resets as well, because that one returns early when the
    // type stays the same.
    ResetValues(function);
}

// Works like SetFunctionChannel: an unchanged sign ends the walk here, a new one goes on to the
// links and puts the values to rest.
void qzcontroller_rc::SetFunctionSign(int32_t function, float sign)
{
    if (Function(function) == nullptr || CurrentSlots()[function].output_sign == sign)
    {
        return;
    }
    CurrentSlots()[function].output_sign = sign;
    for (int32_t link : Function(function)->links)
    {
        if (link > function)
        {
            SetFunctionSign(link, sign);
        }
    }
    ResetValues(function);
}

// A function already of this type stops the walk, so the links behind it keep theirs.
void qzcontroller_rc::SetFunctionInputType(int32_t function, int32_t outputChannelMode)
{
    if (Function(function) == nullptr || CurrentSlots()[function].output_channel_mode == outputChannelMode)
    {
        return;
    }
    CurrentSlots()[function].output_channel_mode = outputChannelMode;
    ResetValues(function);
    for (int32_t link : Function(function)->links)
    {
        if (link > function)
        {
            SetFunctionInputType(link, outputChannelMode);
        }
    }
}

// There is no test for an unchanged mode, so setting the same mode again still resets the function
// and brings its links into line.
void qzcontroller_rc::SetFunctionDigitalMode(int32_t function, int32_t digitalMode)
{
    if (Function(function) == nullptr)
    {
        return;
    }
    ForFunctionAndLinks(function,
                        [&](int32_t f)
                        {
                            CurrentSlots()[f].digital_mode = digitalMode;
                            ResetValues(f);
                        });
}

void qzcontroller_rc::SetFunctionAnalogMode(int32_t function, int32_t analogMode)
{
    if (Function(function) == nullptr)
    {
        return;
    }
    ForFunctionAndLinks(function,
                        [&](int32_t f)
                        {
                            qzconfiginfo_rc& slot = CurrentSlots()[f];
                            slot.analog_mode = analogMode;
                            // The bounds change together with the mode, because Update scales the
                            // channel with the bounds stored in the slot. The values are not reset
                            // here.
                            slot.SetAnalogBounds(analogMode);
                        });
}

// Shared by the four key and button setters: field is the side to set, other the opposite one, and
// none the value that means unbound. With key1 = 65 and key2 = 66, setting key1 to 66 leaves key1
// = 66 and key2 = 0.
void qzcontroller_rc::SetFunctionBinding(int32_t function, int32_t qzconfiginfo_rc::*field,
                                         int32_t qzconfiginfo_rc::*other, int32_t value, int32_t none)
{
    if (Function(function) == nullptr || CurrentSlots()[function].*field == value)
    {
        return;
    }
    // One key or button cannot drive both directions: the other side gives it up.
    ForFunctionAndLinks(function,
                        [&](int32_t f)
                        {
                            qzconfiginfo_rc& slot = CurrentSlots()[f];
                            slot.*field = value;
                            if (slot.*other == value)
                            {
                                slot.*other = none;
                            }
                        });
}

void qzcontroller_rc::SetFunctionKey1(int32_t function, int32_t key)
{
    SetFunctionBinding(function, &qzconfiginfo_rc::key1, &qzconfiginfo_rc::key2, FoldKey(key), 0);
}

void qzcontroller_rc::SetFunctionKey2(int32_t function, int32_t key)
{
    SetFunctionBinding(function, &qzconfiginfo_rc::key2, &qzconfiginfo_rc::key1, FoldKey(key), 0);
}

void qzcontroller_rc::SetFunctionButton1(int32_t function, int32_t button)
{
    // Unbound is -1 here because 0 is a real button.
    SetFunctionBinding(function, &qzconfiginfo_rc::button1, &qzconfiginfo_rc::button2, button, -1);
}

void qzcontroller_rc::SetFunctionButton2(int32_t function, int32_t button)
{
    SetFunctionBinding(function, &qzconfiginfo_rc::button2, &qzconfiginfo_rc::button1, button, -1);
}

int32_t qzcontroller_rc::GetKeyCount(int32_t function) const
{
    const qzfunctioninfo* info = Function(function);
    if (info == nullptr)
    {
        return 0;
    }
    switch (CurrentSlots()[function].digital_mode)
    {
    case 0:
    case 1:
    case 2:
    case 5:
        // In these modes a function that rests at an end of its range has one direction to go, so
        // one key is enough. Modes 3 and 4 can stop anywhere and need a key for each way. An
        // unknown mode gives 0, which GetAssignmentText shows as empty text.
        return std::fabs(info->default_value) > 0.99f ? 1 : 2;
    case 3:
    case 4:
        return 2;
    default:
        return 0;
    }
}

qzstring qzcontroller_rc::GetAssignmentText(int32_t function, bool forceChannelNumber) const
{
    if (Function(function) == nullptr)
    {
        return qzcontroller_rc_texts::Unassigned();
    }
    const qzconfiginfo_rc& slot = CurrentSlots()[function];
    switch (slot.output_channel_mode)
    {
    case qzconfiginfo_rc::kUnassigned:
        return qzcontroller_rc_texts::Unassigned();
    case qzconfiginfo_rc::kChannel:
    {
        if (slot.output_map < 0)
        {
            return qzcontroller_rc_texts::Unassigned();
        }
        // The assignment exists but the device offers no channels at present, which is shown
        // differently from an unassigned function.
        if (GetChannelCount() == 0)
        {
            return qzcontroller_rc_texts::Off();
        }
        qzstring name = GetInputName(slot.output_map);
        if (!name.IsEmpty() && !forceChannelNumber)
        {
            return name;
        }
        // Channels are counted from 0 inside and from 1 in the text, so output_map 0 is shown as
        // 1.
        return qzcontroller_rc_texts::Numbered(qzcontroller_rc_texts::Channel(), int64_t(slot.output_map) + 1);
    }
    case qzconfiginfo_rc::kButtons:
    {
        const int32_t keys = GetKeyCount(function);
        if (keys == 1)
        {
            // A single-key function is described by its high side alone.
            return GetChannelName(slot.button2);
        }
        if (keys != 2)
        {
            return qzstring();
        }
        qzstring text = GetChannelName(slot.button1);
        text.AppendChar(u'/');
        qzstring second = GetChannelName(slot.button2);
        const qzstring& word = qzcontroller_rc_texts::Button();
        // Drops the repeated word: if it is "Button", then "Button 3" and "Button 4" become
        // "Button 3/4". The length test makes sure that something follows the word before it and
        // the separator are cut.
        if (IsButtonChannel(slot.button2) && second.GetLength() > word.GetLength() &&
            second.CompareN(word, word.GetLength()) == 0)
        {
            second = second.SubstringFrom(word.GetLength() + 1);
        }
        text.Append(second);
        return text;
    }
    case qzconfiginfo_rc::kKeys:
    {
        const int32_t keys = GetKeyCount(function);
        const qzstring first = KeyCharacter(slot.key1);
        const qzstring second = KeyCharacter(slot.key2);
        const qzstring none = KeyCharacter(0);
        qzstring text = qzcontroller_rc_texts::Key();
        text.AppendChar(u' ');
        if (keys == 1)
        {
            if (second == none)
            {
                return qzcontroller_rc_texts::Unassigned();
            }
            text.Append(second);
            return text;
        }
        if (keys != 2)
        {
            return qzstring();
        }
        if (first == none && second == none)
        {
            return qzcontroller_rc_texts::Unassigned();
        }
        text.Append(first);
        text.AppendChar(u'/');
        text.Append(second);
        return text;
    }
    case qzconfiginfo_rc::kAutomatic:
        return qzcontroller_rc_texts::Automatic();
    default:
        return qzstring();
    }
}

void qzcontroller_rc_SetStandardAllowedKeys()
{
    // Cleared first, so that calling this again does not list the keys twice.
    qzcontroller_rc_allowed_keys.Clear();
    for (int32_t key : {70, 71, 54, 55, 56, 57, 48})
    {
        qzcontroller_rc_allowed_keys.PushBack(key);
    }
}

qzstring qzcontroller_rc_GetAllowedKeysText()
{
    qzstring text;
    for (uint64_t i = 0; i < qzcontroller_rc_allowed_keys.GetCount(); ++i)
    {
        // The separator goes before every key but the first, so an empty list gives empty text and
        // a single key has no comma.
        if (i > 0)
        {
            text.AppendChars(2, ", ");
        }
        text.Append(qzsyskeycodes_GetKeyText(qzcontroller_rc_allowed_keys[i], false));
    }
    return text;
}
