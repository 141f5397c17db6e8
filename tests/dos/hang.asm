; HANG.COM: never ends, for the runners' own check of their time limit.
        org 100h
        jmp     $
