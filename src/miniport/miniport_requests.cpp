// Placeholder until the miniport requests exist.
#include "miniport/miniport_requests.h"

namespace ruziru {

void MiniportSetMode(TimingContext*, const ModeRequest&) {}
uint8_t ReadBoardState(TimingContext*) {
    return 0;
}
void UpdateBoardState(TimingContext*, uint8_t, uint8_t) {}

}  // namespace ruziru
