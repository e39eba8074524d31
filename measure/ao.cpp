// Analog outputs.
#include "measure/ao.h"

std::atomic<float> ao_current_ma[AO_COUNT];

void ao_output_off(uint8_t output)
{
    if (output < AO_COUNT)
        ao_current_ma[output].store(0.0f);
}
