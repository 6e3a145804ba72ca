#include "viewmodels/care_inputs.h"

#include "models/mat_reading.h"
#include "viewmodels/care_controller.h"
#include "viewmodels/dashboard_controller.h"

void updateCareInputs(CareController &care, const DashboardController &controller,
                      const std::optional<MatReading> &latest)
{
    const bool simulating = controller.isSimulating();
    care.setSource(simulating ? CareSource::simulation : CareSource::device);
    care.setPostureMode(controller.postureMode());
    // The newest reading's time says something about this source only when it came from it.
    const bool latestIsThisSource = latest && latest->isSimulated() == simulating;
    care.setDataAvailability(controller.hasCurrentData() && latestIsThisSource,
                             latestIsThisSource ? controller.lastReadingTime() : std::nullopt);
}
