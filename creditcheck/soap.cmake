# SOAP protocol and client sources: target_sources(vendrel_creditcheck PRIVATE ...)
