// Slope and zero diagnostics. The limits are tested in a fixed order, error
// before warning and high before low, so one message per kind is raised and
// the others of its group cleared. A pH zero is tested as if the isothermal
// point were 7. The ORP offset of a pH sensor shares alarm bit 11 with the
// zero: an ORP error keeps the bit set while the zero itself is in range.
#include "ui/cal_diag.h"

#include "dsensor/svc_dtk.h"
#include "measure/ph.h"
#include "services/msg.h"
#include "settings/cfg_sensor.h"
#include "settings/chcfg.h"
#include "settings/svc.h"
#include "ui/cal_menu.h"

const float cal_diag_limits[CAL_DIAG_ROWS][CAL_DIAG_COLUMNS] = {
    // pH     O2 hi   O2 lo   O2      O3      pH/pNa  ORP     ORP (pH/pNa)
    {102.0f, -35.0f, -250.0f, 1.5f, -0.33f, 102.0f, 0.0f, 2.0f},      // slope warning high
    {90.0f, -90.0f, -460.0f, 0.65f, -2.5f, 90.0f, 0.0f, 0.0f},        // slope warning low
    {103.0f, -30.0f, -220.0f, 2.0f, -0.25f, 103.0f, 0.0f, 2.0f},      // slope error high
    {80.0f, -110.0f, -525.0f, 0.25f, -4.0f, 80.0f, 0.0f, 0.0f},       // slope error low
    {7.5f, 0.3f, 0.5f, 15.0f, 1.0f, 8.3f, 30.0f, 80.0f},              // zero warning high
    {6.5f, -0.3f, -0.5f, -15.0f, -1.0f, 5.7f, -30.0f, -80.0f},        // zero warning low
    {8.0f, 0.6f, 1.0f, 30.0f, 1.5f, 9.0f, 60.0f, 120.0f},             // zero error high
    {6.0f, -0.6f, -1.0f, -30.0f, -1.5f, 5.0f, -60.0f, -120.0f},       // zero error low
};

const uint8_t cal_diag_msg_base[CAL_DIAG_COLUMNS] = {0, 8, 16, 24, 255, 75, 255, 255};

// Sub-id 8 (Auto, O2 Opt) reads no slope or zero.
const uint8_t cal_quantity_by_type[16] = {
    CQ_PH, CQ_CELL, CQ_CELL, CQ_O2, CQ_O2, CQ_O2, 8, 8, CQ_CELL_IND, CQ_PH, CQ_PH, CQ_PH, CQ_PH, CQ_PH, CQ_PH, CQ_PH,
};

namespace {

constexpr uint32_t CAL_DIAG_PH = 0x101000;
constexpr uint32_t CAL_DIAG_O2 = 0x101004;
constexpr uint32_t CAL_DIAG_O3 = 0x101005;
constexpr uint8_t CAL_DIAG_NONE = 255;
constexpr uint8_t CAL_DIAG_COL_PH = 0;
constexpr uint8_t CAL_DIAG_COL_O3 = 4;
constexpr uint8_t CAL_DIAG_COL_PH_PNA = 5;
constexpr uint8_t CAL_DIAG_COL_ORP = 6;
constexpr uint8_t CAL_DIAG_COL_ORP_PNA = 7;
constexpr uint8_t CAL_DIAG_BIT_SLOPE = 10;
constexpr uint8_t CAL_DIAG_BIT_ZERO = 11;
constexpr uint8_t CAL_DIAG_FIRST = 3;   // the channel's messages 3..34
constexpr uint8_t CAL_DIAG_LAST = 34;
constexpr uint8_t CAL_DIAG_TYPE_PH_PNA = 13;
constexpr uint8_t CAL_DIAG_TYPE_KNOWN = 14;  // detected types below are known
// The ORP-offset messages of channel B: warning above, below; error above,
// below.
constexpr uint8_t CAL_DIAG_ORP_IDS[4] = {140, 141, 142, 143};
// Message entries k of a column.
enum : uint8_t {
    K_SLOPE_WARN_HIGH = 3, K_SLOPE_WARN_LOW = 4, K_ZERO_WARN_HIGH = 5, K_ZERO_WARN_LOW = 6,
    K_SLOPE_ERR_HIGH = 7, K_SLOPE_ERR_LOW = 8, K_ZERO_ERR_HIGH = 9, K_ZERO_ERR_LOW = 10,
};
constexpr uint8_t K_NONE = 0;

uint8_t cal_diag_detected_b()
{
    return svc_detected_type(CH_B);
}

uint8_t cal_diag_type(uint8_t channel)
{
    return channel <= 1 ? channel_cfg.sensor_type[channel] : CAL_DIAG_NONE;
}

// Clears a bit only when it is set: clearing an empty word would erase the
// channel's icon area once a second for nothing.
void cal_diag_clear_bit(uint8_t bit, uint8_t channel)
{
    if ((chan_alarm_bits[channel] >> bit) & 1u)
        msg_clear_alarm_bit(bit, channel);
}

void cal_diag_clear_channel(uint8_t channel)
{
    uint8_t off = static_cast<uint8_t>(channel * MSG_CHB_OFFSET);
    for (uint8_t id = CAL_DIAG_FIRST; id <= CAL_DIAG_LAST; ++id)
        msg_clear(static_cast<uint8_t>(off + id));
    cal_diag_clear_bit(CAL_DIAG_BIT_SLOPE, channel);
    cal_diag_clear_bit(CAL_DIAG_BIT_ZERO, channel);
}

// Raises ORP id `raise` (index into CAL_DIAG_ORP_IDS) after clearing the
// other three; -1 raises none and clears all four.
void cal_diag_orp_message(int raise)
{
    if (msg_active_count() > 0)
        for (int i = 0; i < 4; ++i)
            if (i != raise)
                msg_clear(CAL_DIAG_ORP_IDS[i]);
    if (raise >= 0)
        msg_raise(CAL_DIAG_ORP_IDS[raise]);
}

// The ORP offset of channel B against column c; true when it is an error
// (alarm bit 11 set).
bool cal_diag_orp_check(uint8_t c)
{
    int s = 0;
    float v = svc_get_float(1, SID_OFFSET, CQ_ORP_READ_ONLY, s);
    const float(&l)[CAL_DIAG_ROWS][CAL_DIAG_COLUMNS] = cal_diag_limits;
    if (v > l[CDR_ZERO_ERR_HIGH][c]) {
        msg_set_alarm_bit(CAL_DIAG_BIT_ZERO, 1);
        cal_diag_orp_message(2);
        return true;
    }
    if (v < l[CDR_ZERO_ERR_LOW][c]) {
        msg_set_alarm_bit(CAL_DIAG_BIT_ZERO, 1);
        cal_diag_orp_message(3);
        return true;
    }
    cal_diag_clear_bit(CAL_DIAG_BIT_ZERO, 1);
    if (v > l[CDR_ZERO_WARN_HIGH][c])
        cal_diag_orp_message(0);
    else if (v < l[CDR_ZERO_WARN_LOW][c])
        cal_diag_orp_message(1);
    else
        cal_diag_orp_message(-1);
    return false;
}

// Clears the entries of a group but the chosen one.
void cal_diag_clear_others(uint8_t base, uint8_t off, const uint8_t (&group)[4], uint8_t chosen)
{
    for (uint8_t k : group)
        if (k != chosen)
            msg_clear(static_cast<uint8_t>(base + k + off));
}

}  // namespace

uint8_t cal_diag_o2_column(uint8_t channel)
{
    switch (cal_diag_type(channel)) {
    case 3: return 1;
    case 4: return 2;
    default: return 3;
    }
}

void cal_diag_check(uint32_t code, float slope, float zero)
{
    uint8_t ch = static_cast<uint8_t>((code >> 12) & 0xF);
    if (ch > 1)
        return;
    uint8_t col;
    bool ph = code == CAL_DIAG_PH;
    if (ph) {
        col = cal_diag_type(ch) == CAL_DIAG_TYPE_PH_PNA ? CAL_DIAG_COL_PH_PNA : CAL_DIAG_COL_PH;
        zero = zero - ph_isothermal_point(ch) + 7.0f;
    } else if (code == CAL_DIAG_O2) {
        col = cal_diag_o2_column(ch);
    } else if (code == CAL_DIAG_O3) {
        col = CAL_DIAG_COL_O3;
    } else {
        return;
    }

    bool orp_error = false;
    if (ph)
        orp_error = cal_diag_orp_check(col == CAL_DIAG_COL_PH_PNA ? CAL_DIAG_COL_ORP_PNA : CAL_DIAG_COL_ORP);

    // Ozone has limits but no messages: nothing is raised for it, and no
    // ozone sensor is ever detected on channel B.
    uint8_t base = cal_diag_msg_base[col];
    if (base == CAL_DIAG_NONE)
        return;
    uint8_t off = static_cast<uint8_t>(ch * MSG_CHB_OFFSET);
    const float(&l)[CAL_DIAG_ROWS][CAL_DIAG_COLUMNS] = cal_diag_limits;
    static constexpr uint8_t slope_group[4] = {K_SLOPE_WARN_HIGH, K_SLOPE_WARN_LOW, K_SLOPE_ERR_HIGH, K_SLOPE_ERR_LOW};
    static constexpr uint8_t zero_group[4] = {K_ZERO_WARN_HIGH, K_ZERO_WARN_LOW, K_ZERO_ERR_HIGH, K_ZERO_ERR_LOW};

    uint8_t ks = K_NONE;
    if (slope > l[CDR_SLOPE_ERR_HIGH][col])
        ks = K_SLOPE_ERR_HIGH;
    else if (slope > l[CDR_SLOPE_WARN_HIGH][col])
        ks = K_SLOPE_WARN_HIGH;
    else if (slope < l[CDR_SLOPE_ERR_LOW][col])
        ks = K_SLOPE_ERR_LOW;
    else if (slope < l[CDR_SLOPE_WARN_LOW][col])
        ks = K_SLOPE_WARN_LOW;
    if (ks == K_SLOPE_ERR_HIGH || ks == K_SLOPE_ERR_LOW)
        msg_set_alarm_bit(CAL_DIAG_BIT_SLOPE, ch);
    else
        cal_diag_clear_bit(CAL_DIAG_BIT_SLOPE, ch);
    cal_diag_clear_others(base, off, slope_group, ks);

    uint8_t kz = K_NONE;
    if (zero > l[CDR_ZERO_ERR_HIGH][col])
        kz = K_ZERO_ERR_HIGH;
    else if (zero > l[CDR_ZERO_WARN_HIGH][col])
        kz = K_ZERO_WARN_HIGH;
    else if (zero < l[CDR_ZERO_ERR_LOW][col])
        kz = K_ZERO_ERR_LOW;
    else if (zero < l[CDR_ZERO_WARN_LOW][col])
        kz = K_ZERO_WARN_LOW;
    if (kz == K_ZERO_ERR_HIGH || kz == K_ZERO_ERR_LOW)
        msg_set_alarm_bit(CAL_DIAG_BIT_ZERO, ch);
    else if (!ph || !orp_error)
        cal_diag_clear_bit(CAL_DIAG_BIT_ZERO, ch);
    cal_diag_clear_others(base, off, zero_group, kz);

    if (ks != K_NONE)
        msg_raise(static_cast<uint8_t>(base + ks + off));
    if (kz != K_NONE)
        msg_raise(static_cast<uint8_t>(base + kz + off));
}

void cal_diag_task()
{
    uint8_t active = channel_cfg.active_channel;
    for (uint8_t i = 0; i < 2; ++i) {
        if (i != active) {
            cal_diag_clear_channel(i);
            continue;
        }
        uint8_t detected = cal_diag_detected_b();
        if (cal_diag_type_changed[i] || (i == 1 && detected >= CAL_DIAG_TYPE_KNOWN)) {
            cal_diag_type_changed[i] = 0;
            cal_diag_clear_channel(i);
        }
        // Channel A gets no diagnostics; channel B only for a known sensor of
        // its configured type.
        uint8_t t = cal_diag_type(1);
        if (i != 1 || detected >= CAL_DIAG_TYPE_KNOWN || detected != t || t >= CAL_SENSOR_TYPES)
            continue;
        int s = 0;
        float slope = svc_get_float(1, SID_SLOPE_PLAIN, cal_quantity_by_type[t], s);
        float zero = svc_get_float(1, SID_OFFSET_PLAIN, cal_quantity_by_type[t], s);
        cal_diag_check(0x1000 + cal_default_codes[t], slope, zero);
    }
}
