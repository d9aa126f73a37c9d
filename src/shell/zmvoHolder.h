// The shape of every program-wide object: a holder of an owns flag and a pointer, filled during static
// initialisation and emptied by its exit-time destructor, which deletes the object once.
#pragma once

template <class T> class zmvoHolder
{
  public:
    explicit zmvoHolder(T* pObject) : m_bOwns(pObject != nullptr), m_pObject(pObject) {}

    ~zmvoHolder()
    {
        if (m_bOwns && m_pObject != nullptr)
        {
            T* pObject = m_pObject;
            m_pObject = nullptr;
            m_bOwns = false;
            delete pObject;
        }
    }

    zmvoHolder(const zmvoHolder&) = delete;
    zmvoHolder& operator=(const zmvoHolder&) = delete;

    T* operator->() const
    {
        return m_pObject;
    }
    T* Get() const
    {
        return m_pObject;
    }

  private:
    bool m_bOwns;
    T* m_pObject; // empty only after exit has deleted the object, or when static initialisation could not make it
};
