# Tests of the SOAP protocol and the client (vendrel_test).
