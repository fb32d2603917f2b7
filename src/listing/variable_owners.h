#pragma once
// The ownership of one name as the variables section writes it, for readers that meet the
// section's names elsewhere in the listing (the operands of the compiled code).

#include <memory>
#include <string_view>

#include "model/listing_tables.h"

namespace vantrel {

class OwnerIndex;

// "Motor_Start_speed", "FARG_Clamp_value" resolved as ResolveOwnership resolves the table's
// rows: the entry's Name, Module and Routine (Size and Address stay 0). The tables' module list
// and routine table must not change while this is used.
class VariableOwners {
 public:
  explicit VariableOwners(const ListingTables& tables);
  ~VariableOwners();
  VariableOwners(const VariableOwners&) = delete;
  VariableOwners& operator=(const VariableOwners&) = delete;

  VariableItem Resolve(std::string_view listingName) const;

 private:
  const ListingTables& tables_;
  std::shared_ptr<const OwnerIndex> index_;
};

}  // namespace vantrel
