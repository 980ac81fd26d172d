// A SOAP fault returned by a service: the error message is the fault's text (faultstring, or
// the markup of detail, or of the whole Fault); code, actor and detail travel with it.
// Immutable after construction; safe to copy and to read from any thread.
#pragma once

#include <string>

#include "common/Chyba.h"

namespace vendrel {

class tSoapFault : public tChyba {
 public:
  tSoapFault(const std::string& aZprava, std::string aFaultCode, std::string aFaultActor,
             std::string aDetail)
      : tChyba(aZprava),
        FaultCode(std::move(aFaultCode)),
        FaultActor(std::move(aFaultActor)),
        Detail(std::move(aDetail)) {}

  std::string FaultCode;
  std::string FaultActor;
  std::string Detail;  // XML markup of the detail element, empty without one
};

}  // namespace vendrel
