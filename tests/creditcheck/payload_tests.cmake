# Tests of the payload and the item lists (vendrel_test).
